#include "notch/NotchModel.h"

#include "clipboard/ClipKind.h"
#include "core/MainQueue.h"
#include "notch/ClipSearchIndex.h"
#include "notch/NotchGeometry.h"
#include "translate/TranslateViewModel.h"

#include <QThread>
#include <algorithm>
#include <thread>
#include <vector>

namespace
{

// Stores `value`; whether that changed anything, so that views hear only of changes.
template <typename T> bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

NotchModel::NotchModel(QObject* parent)
    : NotchModel(new TranslateViewModel, MainQueue::shared(), parent)
{
}

NotchModel::NotchModel(TranslateViewModel* translateVM, MainQueue& queue, QObject* parent)
    : QObject(parent)
    , translateVM_(translateVM)
    , queue_(queue)
    , searchIndex_(new ClipSearchIndex(this))
{
    translateVM_->setParent(this);
    connect(searchIndex_, &ClipSearchIndex::keysArrived, this, &NotchModel::searchKeysArrived);
}

void NotchModel::setState(NotchState state)
{
    if (assign(state_, state))
        emit stateChanged(state);
}

void NotchModel::setTab(NotchTab tab)
{
    if (assign(tab_, tab))
        emit tabChanged(tab);
}

void NotchModel::setQuery(const QString& query)
{
    if (assign(query_, query))
        emit queryChanged(query);
}

void NotchModel::setSelectedID(std::optional<QUuid> id)
{
    if (assign(selectedID_, id))
        emit selectedIDChanged();
}

void NotchModel::setToastItem(const std::optional<ClipItem>& item)
{
    toastItem_ = item;
    emit toastItemChanged();
}

void NotchModel::setNotchSize(const QSizeF& size)
{
    if (assign(notchSize_, size))
        emit notchSizeChanged(size);
}

void NotchModel::setHasNotch(bool hasNotch)
{
    if (assign(hasNotch_, hasNotch))
        emit hasNotchChanged(hasNotch);
}

void NotchModel::setSelectedNoteID(std::optional<QUuid> id)
{
    if (assign(selectedNoteID_, id))
        emit selectedNoteIDChanged();
}

void NotchModel::setFocusSearch(int count)
{
    if (assign(focusSearch_, count))
        emit focusSearchChanged(count);
}

void NotchModel::flash(const QString& message)
{
    setFlash(message);
    queue_.after(kFlashMs, this, [this, message] {
        if (flash_ == message)
            setFlash(std::nullopt);
    });
}

void NotchModel::setFlash(const std::optional<QString>& message)
{
    if (assign(flash_, message))
        emit flashChanged();
}

void NotchModel::setRecording(bool recording)
{
    if (assign(recording_, recording))
        emit recordingChanged(recording);
}

void NotchModel::setRecordStart(const std::optional<QDateTime>& start)
{
    if (assign(recordStart_, start))
        emit recordStartChanged();
}

void NotchModel::setMeeting(bool meeting)
{
    if (assign(meeting_, meeting))
        emit meetingChanged(meeting);
}

QSizeF NotchModel::collapsedSize() const
{
    return NotchGeometry::collapsedSize(notchSize_, recording_ || meeting_);
}

NotchModel::Search NotchModel::search() const
{
    Search search;
    search.tab = tab_;
    search.pinned = tab_ == NotchTab::pinned;
    QStringList terms;
    for (const QString& word : query_.split(u' ', Qt::SkipEmptyParts)) {
        if (!word.startsWith(u'@')) {
            terms.append(word);
            continue;
        }
        // A lone "@" filters nothing.
        if (word.size() == 1)
            continue;
        search.tagWords.append(word);
        const QString key = word.mid(1).toLower();
        if (const auto kind = ClipKinds::fromRawValue(key))
            search.kinds.append(*kind);
        else if (key == u"pin")
            search.pinned = true;
        else
            search.apps.append(ClipSearchIndex::folded(key));
    }
    if (!terms.isEmpty())
        search.phrase = ClipSearchIndex::folded(terms.join(u' '));
    return search;
}

bool NotchModel::filters() const
{
    return search().filters();
}

template <typename Test>
QList<qsizetype> NotchModel::rowsKept(const Search& search, const QList<ClipItem>& items,
    const std::optional<QList<qsizetype>>& within, const Test& test, const JobControl* control)
{
    const qsizetype count = within ? within->size() : items.size();
    // Parts of a long list are searched side by side, each on a thread of its own.
    const qsizetype parts = control ? qBound<qsizetype>(1, count / kClipsAPart,
                                qsizetype(qMin(QThread::idealThreadCount(), kMostParts)))
                                    : 1;
    if (parts > 1) {
        std::vector<QList<qsizetype>> found(parts);
        const auto searchPart = [&](qsizetype part) {
            found[part] = rowsKept(search, items, within, test, control, count * part / parts,
                count * (part + 1) / parts);
        };
        std::vector<std::thread> helpers;
        for (qsizetype part = 1; part < parts; ++part)
            helpers.emplace_back(searchPart, part);
        searchPart(0);
        for (std::thread& helper : helpers)
            helper.join();
        QList<qsizetype> rows;
        for (QList<qsizetype>& part : found)
            rows.append(std::move(part));
        return control->isCancelled() ? QList<qsizetype>() : rows;
    }
    return rowsKept(search, items, within, test, control, 0, count);
}

template <typename Test>
QList<qsizetype> NotchModel::rowsKept(const Search& search, const QList<ClipItem>& items,
    const std::optional<QList<qsizetype>>& within, const Test& test, const JobControl* control,
    qsizetype from, qsizetype to)
{
    const auto keep = [&](qsizetype row) {
        const ClipItem& clip = items[row];
        if (search.pinned && !clip.pinned)
            return false;
        for (const ClipKind kind : search.kinds) {
            if (clip.kind != kind)
                return false;
        }
        for (const QString& app : search.apps) {
            if (!test.appContains(clip, row, app))
                return false;
        }
        return search.phrase.isEmpty() || test.contains(clip, row, search.phrase);
    };
    QList<qsizetype> rows;
    rows.reserve(to - from);
    // A search called off stops within a few thousand clips.
    constexpr qsizetype kBetweenLooks = 4096;
    for (qsizetype i = from; i < to; ++i) {
        if (control && (i - from) % kBetweenLooks == 0 && control->isCancelled())
            return {};
        const qsizetype row = within ? within->at(i) : i;
        if (keep(row))
            rows.append(row);
    }
    return rows;
}

std::optional<QList<qsizetype>> NotchModel::narrowed(
    const Search& search, const QList<ClipItem>& items) const
{
    // Typing on narrows the last search: only its finds are looked at again.
    if (!last_.items.isEmpty() && last_.items.constData() == items.constData()
        && last_.items.size() == items.size() && last_.generation == searchIndex_->generation()
        && last_.tab == search.tab && last_.tagWords == search.tagWords
        && search.phrase.contains(last_.phrase))
        return last_.rows;
    return std::nullopt;
}

void NotchModel::remember(const Search& search, const QList<ClipItem>& items, quint64 generation,
    const QList<qsizetype>& rows) const
{
    if (!search.filters()) {
        last_ = {};
        return;
    }
    last_ = LastFilter{.items = items,
        .generation = generation,
        .tab = search.tab,
        .tagWords = search.tagWords,
        .phrase = search.phrase,
        .rows = rows};
}

QList<qsizetype> NotchModel::filteredRows(const QList<ClipItem>& items) const
{
    const Search search = this->search();
    // Asked here, where a clip not keyed yet is keyed on the spot.
    struct Test {
        ClipSearchIndex& index;
        bool contains(const ClipItem& clip, qsizetype row, const QString& phrase) const
        {
            return index.contains(clip, phrase, row);
        }
        bool appContains(const ClipItem& clip, qsizetype, const QString& name) const
        {
            return index.appContains(clip, name);
        }
    };
    const QList<qsizetype> rows
        = rowsKept(search, items, narrowed(search, items), Test{*searchIndex_}, nullptr);
    remember(search, items, searchIndex_->generation(), rows);
    return rows;
}

void NotchModel::searchRows(
    const QList<ClipItem>& items, std::function<void(QList<qsizetype>)> done)
{
    searchJob_.cancel();
    const Search search = this->search();
    struct Test {
        ClipSearchIndex::Snapshot keys;
        bool contains(const ClipItem&, qsizetype row, const QString& phrase) const
        {
            return keys.contains(row, phrase);
        }
        bool appContains(const ClipItem&, qsizetype row, const QString& name) const
        {
            return keys.appContains(row, name);
        }
    };
    Test test{searchIndex_->snapshot(items, search.phrase)};
    const quint64 generation = searchIndex_->generation();
    auto within = narrowed(search, items);
    searchJob_ = BackgroundJob<QList<qsizetype>>::run(
        this,
        [search, items, within = std::move(within), test = std::move(test)](
            JobControl& control) { return rowsKept(search, items, within, test, &control); },
        [this, search, items, generation, done = std::move(done)](QList<qsizetype> rows) {
            remember(search, items, generation, rows);
            done(std::move(rows));
        });
}

void NotchModel::cancelSearch()
{
    searchJob_.cancel();
}

QList<ClipItem> NotchModel::filteredItems(const QList<ClipItem>& items) const
{
    const QList<qsizetype> rows = filteredRows(items);
    if (rows.size() == items.size())
        return items;
    QList<ClipItem> result;
    result.reserve(rows.size());
    for (const qsizetype row : rows)
        result.append(items[row]);
    return result;
}

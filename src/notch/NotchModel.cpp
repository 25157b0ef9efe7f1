#include "notch/NotchModel.h"

#include "clipboard/ClipKind.h"
#include "core/MainQueue.h"
#include "notch/ClipSearchIndex.h"
#include "notch/NotchGeometry.h"
#include "translate/TranslateViewModel.h"

#include <algorithm>
#include <functional>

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

QList<qsizetype> NotchModel::filteredRows(const QList<ClipItem>& items) const
{
    const QStringList words = query_.split(u' ', Qt::SkipEmptyParts);
    QStringList terms;
    QStringList tagWords;
    QList<std::function<bool(const ClipItem&)>> tags;
    if (tab_ == NotchTab::pinned)
        tags.append([](const ClipItem& clip) { return clip.pinned; });
    for (const QString& word : words) {
        if (!word.startsWith(u'@')) {
            terms.append(word);
            continue;
        }
        // A lone "@" filters nothing.
        if (word.size() == 1)
            continue;
        tagWords.append(word);
        const QString key = word.mid(1).toLower();
        if (const auto kind = ClipKinds::fromRawValue(key)) {
            tags.append([kind](const ClipItem& clip) { return clip.kind == *kind; });
        } else if (key == u"pin") {
            tags.append([](const ClipItem& clip) { return clip.pinned; });
        } else {
            const QString app = ClipSearchIndex::folded(key);
            tags.append(
                [this, app](const ClipItem& clip) { return searchIndex_->appContains(clip, app); });
        }
    }
    const QString phrase = terms.isEmpty() ? QString() : ClipSearchIndex::folded(terms.join(u' '));
    // Typing on narrows the last search: only its finds are looked at again.
    const bool narrows = !last_.items.isEmpty() && last_.items.constData() == items.constData()
        && last_.items.size() == items.size() && last_.generation == searchIndex_->generation()
        && last_.tab == tab_ && last_.tagWords == tagWords && phrase.contains(last_.phrase);
    const auto keep = [&](qsizetype row) {
        const ClipItem& clip = items[row];
        return std::all_of(tags.cbegin(), tags.cend(), [&clip](const auto& keep) {
            return keep(clip);
        }) && (phrase.isEmpty() || searchIndex_->contains(clip, phrase, row));
    };
    QList<qsizetype> rows;
    if (narrows) {
        rows.reserve(last_.rows.size());
        for (const qsizetype row : std::as_const(last_.rows)) {
            if (keep(row))
                rows.append(row);
        }
    } else {
        rows.reserve(items.size());
        for (qsizetype row = 0; row < items.size(); ++row) {
            if (keep(row))
                rows.append(row);
        }
    }
    if (phrase.isEmpty() && tags.isEmpty()) {
        last_ = {};
        return rows;
    }
    last_ = LastFilter{.items = items,
        .generation = searchIndex_->generation(),
        .tab = tab_,
        .tagWords = tagWords,
        .phrase = phrase,
        .rows = rows};
    return rows;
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

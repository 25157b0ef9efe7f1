#include "notch/NotchModel.h"

#include "clipboard/ClipKind.h"
#include "core/MainQueue.h"
#include "notch/NotchGeometry.h"
#include "translate/TranslateViewModel.h"

namespace
{

// The form in which searches compare texts: compatibility forms (full-width letters,
// ligatures) decomposed, accents dropped, case folded.
QString searchFolded(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

bool containsFolded(const QString& haystack, const QString& foldedNeedle)
{
    return searchFolded(haystack).contains(foldedNeedle);
}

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
{
    translateVM_->setParent(this);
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

QList<ClipItem> NotchModel::filteredItems(const QList<ClipItem>& items) const
{
    QList<ClipItem> result;
    if (tab_ == NotchTab::pinned) {
        for (const ClipItem& clip : items) {
            if (clip.pinned)
                result.append(clip);
        }
    } else {
        result = items;
    }

    const QStringList words = query_.split(u' ', Qt::SkipEmptyParts);
    QStringList terms;
    for (const QString& word : words) {
        if (!word.startsWith(u'@')) {
            terms.append(word);
            continue;
        }
        // A lone "@" filters nothing.
        if (word.size() == 1)
            continue;
        const QString key = word.mid(1).toLower();
        std::function<bool(const ClipItem&)> keep;
        if (const auto kind = ClipKinds::fromRawValue(key)) {
            keep = [kind](const ClipItem& clip) { return clip.kind == *kind; };
        } else if (key == u"pin") {
            keep = [](const ClipItem& clip) { return clip.pinned; };
        } else {
            const QString app = searchFolded(key);
            keep = [app](const ClipItem& clip) {
                return clip.sourceAppName && containsFolded(*clip.sourceAppName, app);
            };
        }
        result.removeIf([&keep](const ClipItem& clip) { return !keep(clip); });
    }

    if (!terms.isEmpty()) {
        const QString phrase = searchFolded(terms.join(u' '));
        result.removeIf(
            [&phrase](const ClipItem& clip) { return !containsFolded(clip.searchText(), phrase); });
    }
    return result;
}

#pragma once

#include "clipboard/ClipItem.h"
#include "core/BackgroundJob.h"
#include "notch/NotchState.h"
#include "notch/NotchTab.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QUuid>
#include <functional>
#include <optional>

class ClipSearchIndex;
class MainQueue;
class TranslateViewModel;

// The state of the notch panel that its views show and change. The controller writes
// the panel's state, size and toast; the views write the tab, the search and the
// selections, and ask the controller for the rest through the model's requests.
// Main thread only.
class NotchModel : public QObject
{
    Q_OBJECT

public:
    // How long a message stays in the expanded panel's flash line.
    static constexpr int kFlashMs = 1300;

    // With a translation view model and the main queue of the process's shared services.
    explicit NotchModel(QObject* parent = nullptr);
    // Takes `translateVM` over; the flash line's time runs on `queue`.
    NotchModel(TranslateViewModel* translateVM, MainQueue& queue, QObject* parent = nullptr);

    NotchState state() const { return state_; }
    void setState(NotchState state);
    NotchTab tab() const { return tab_; }
    void setTab(NotchTab tab);
    // The search text of the clipboard and pinned tabs.
    QString query() const { return query_; }
    void setQuery(const QString& query);
    // The selected clip card.
    std::optional<QUuid> selectedID() const { return selectedID_; }
    void setSelectedID(std::optional<QUuid> id);
    // Set by a clip card that hovering selected, so the list does not scroll to it.
    bool selectionFromHover() const { return selectionFromHover_; }
    void setSelectionFromHover(bool fromHover) { selectionFromHover_ = fromHover; }
    // What the toast shows: a clip, or a message carried as a clip (see ToastContent).
    const std::optional<ClipItem>& toastItem() const { return toastItem_; }
    void setToastItem(const std::optional<ClipItem>& item);
    // The camera notch of the panel's screen, or the area assumed for one.
    QSizeF notchSize() const { return notchSize_; }
    void setNotchSize(const QSizeF& size);
    bool hasNotch() const { return hasNotch_; }
    void setHasNotch(bool hasNotch);
    std::optional<QUuid> selectedNoteID() const { return selectedNoteID_; }
    void setSelectedNoteID(std::optional<QUuid> id);
    // Each increment asks the clipboard tab to focus its search field.
    int focusSearch() const { return focusSearch_; }
    void setFocusSearch(int count);
    // The message of the expanded panel's flash line.
    std::optional<QString> flash() const { return flash_; }
    // Shows `message` in the flash line for kFlashMs; a newer message is not cut short
    // by the timer of an older one.
    void flash(const QString& message);
    // A screen recording runs, since recordStart.
    bool recording() const { return recording_; }
    void setRecording(bool recording);
    std::optional<QDateTime> recordStart() const { return recordStart_; }
    void setRecordStart(const std::optional<QDateTime>& start);
    // The meeting recorder is not idle.
    bool meeting() const { return meeting_; }
    void setMeeting(bool meeting);

    // The translate tab's own view model, separate from the translation popup's.
    TranslateViewModel* translateVM() const { return translateVM_; }

    // The panel's content while collapsed: notch-sized, wider while a pill shows.
    QSizeF collapsedSize() const;
    // The clips the clipboard or pinned tab shows, in the order of `items`. The search
    // text is read as words: "@" with a kind ("@link"), "@pin" or part of a source
    // application's name narrows the list; the other words are looked for together as
    // one phrase. Case, accents and character width are ignored.
    QList<ClipItem> filteredItems(const QList<ClipItem>& items) const;
    // The same, as positions in `items`: nothing of the clips is copied.
    QList<qsizetype> filteredRows(const QList<ClipItem>& items) const;
    // The same again, searched on a worker: `done` gets the rows on the main thread. A
    // newer search, or cancelSearch(), outdates the one under way, whose rows are then
    // never handed over; so does the model's end.
    void searchRows(const QList<ClipItem>& items, std::function<void(QList<qsizetype>)> done);
    void cancelSearch();
    // Whether the search or tab filters anything: with none, every clip shows.
    bool filters() const;
    // The folded search keys of the clips, made once per clip rather than per keystroke;
    // the clipboard tab keeps them in step with the history.
    ClipSearchIndex& searchIndex() const { return *searchIndex_; }

    // What the views ask of the panel; each emits its request for the controller.
    void stopRecording() { emit stopRecordingRequested(); }
    void paste(const ClipItem& clip) { emit pasteRequested(clip); }
    void copyOnly(const ClipItem& clip) { emit copyOnlyRequested(clip); }
    void collapse() { emit collapseRequested(); }
    void expand(std::optional<NotchTab> tab) { emit expandRequested(tab); }
    void openSettings() { emit settingsRequested(); }

signals:
    void stateChanged(NotchState state);
    void tabChanged(NotchTab tab);
    void queryChanged(const QString& query);
    void selectedIDChanged();
    void toastItemChanged();
    void notchSizeChanged(const QSizeF& size);
    void hasNotchChanged(bool hasNotch);
    void selectedNoteIDChanged();
    void focusSearchChanged(int count);
    void flashChanged();
    void recordingChanged(bool recording);
    void recordStartChanged();
    void meetingChanged(bool meeting);
    // Keys that were still being made have arrived: the same search may find more.
    void searchKeysArrived();

    void stopRecordingRequested();
    void pasteRequested(const ClipItem& clip);
    void copyOnlyRequested(const ClipItem& clip);
    void collapseRequested();
    void expandRequested(std::optional<NotchTab> tab);
    void settingsRequested();

private:
    void setFlash(const std::optional<QString>& message);
    // The search text and tab read as what a clip must be and hold, to be tested on any
    // thread.
    struct Search {
        NotchTab tab = NotchTab::clipboard;
        bool pinned = false;
        QList<ClipKind> kinds;
        // Folded parts of source program names.
        QStringList apps;
        // The words that set the above, as typed.
        QStringList tagWords;
        QString phrase;

        bool filters() const
        {
            return pinned || !kinds.isEmpty() || !apps.isEmpty() || !phrase.isEmpty();
        }
    };
    Search search() const;
    // The rows of `items` that `search` keeps, of all or only those of `within`; `test`
    // answers for a clip's phrase and program names, on any thread. Empty once `control`
    // is cancelled; with one, a long list is searched in parts side by side.
    template <typename Test>
    static QList<qsizetype> rowsKept(const Search& search, const QList<ClipItem>& items,
        const std::optional<QList<qsizetype>>& within, const Test& test, const JobControl* control);
    // The same, of the positions [from, to) of all or of `within`.
    template <typename Test>
    static QList<qsizetype> rowsKept(const Search& search, const QList<ClipItem>& items,
        const std::optional<QList<qsizetype>>& within, const Test& test, const JobControl* control,
        qsizetype from, qsizetype to);
    // A part searched on a thread of its own holds this many clips at least; no more
    // parts than this are searched at once.
    static constexpr qsizetype kClipsAPart = 8192;
    static constexpr int kMostParts = 8;
    // The last search's rows, when `search` can only find among them in `items`.
    std::optional<QList<qsizetype>> narrowed(
        const Search& search, const QList<ClipItem>& items) const;
    void remember(const Search& search, const QList<ClipItem>& items, quint64 generation,
        const QList<qsizetype>& rows) const;
    // The last search's result, kept for the next: a phrase that holds the last one can
    // only find among the clips the last one found. The list searched is held, shared:
    // any change made to it since gives it new storage, which tells the two apart.
    struct LastFilter {
        QList<ClipItem> items;
        quint64 generation = 0;
        NotchTab tab = NotchTab::clipboard;
        QStringList tagWords;
        QString phrase;
        QList<qsizetype> rows;
    };

    NotchState state_ = NotchState::collapsed;
    NotchTab tab_ = NotchTab::clipboard;
    QString query_;
    std::optional<QUuid> selectedID_;
    bool selectionFromHover_ = false;
    std::optional<ClipItem> toastItem_;
    QSizeF notchSize_{200, 32};
    bool hasNotch_ = true;
    std::optional<QUuid> selectedNoteID_;
    int focusSearch_ = 0;
    std::optional<QString> flash_;
    bool recording_ = false;
    std::optional<QDateTime> recordStart_;
    bool meeting_ = false;
    TranslateViewModel* translateVM_;
    MainQueue& queue_;
    ClipSearchIndex* searchIndex_;
    mutable LastFilter last_;
    BackgroundJob<QList<qsizetype>> searchJob_;
};

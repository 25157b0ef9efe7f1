#pragma once

#include "meeting/library/Meeting.h"
#include "meeting/library/MeetingFileExport.h"
#include "meeting/library/MeetingSummarizer.h"
#include "meeting/recorder/TurnTranslation.h"
#include "ui/PopupMenu.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class MeetingPlayer;
class MeetingStore;
class PlaybackOutput;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;
class ReviewExportBar;
class ReviewMinutesTab;
class ReviewTranscriptTab;
class TextTabs;

// A finished meeting in the meeting window: its title to edit, a header line, the
// transcript and minutes tabs, playback, a menu to show or delete its folder, and short
// confirmation messages. The view keeps its own copy of the meeting, saves every edit
// through the store at once, and takes up what others store for the meeting (minutes
// written in the background, translations) as soon as the store has it.
class MeetingReviewView : public QWidget
{
    Q_OBJECT

public:
    // What the review asks of its surroundings; each has a default for the real program.
    struct Hooks {
        // Switches the meeting window to the setup screen.
        std::function<void()> showSetup;
        // Asks whether to delete the meeting called `title`.
        std::function<bool(const QString& title)> confirmDelete;
        // Asks for a speaker's name; nothing when cancelled or left blank.
        std::function<std::optional<QString>(const QString& title, const QString& initial)>
            promptName;
        // Shows a file or folder in the file manager.
        std::function<void(const QString& path)> reveal;
        // Runs `action` on the main thread after `ms` milliseconds.
        std::function<void(int ms, std::function<void()> action)> later;
        // Where the player's sound goes.
        std::function<std::unique_ptr<PlaybackOutput>()> output;
        // Translates a turn's text into the target language; `done` gets nothing when it
        // cannot, and never runs once `context` is gone.
        std::function<void(const QString& text, QObject* context, TurnTranslation::Done done)>
            translate;
        // The language code turns are translated into, read afresh each time.
        std::function<QString()> targetLang;
        // Puts plain text on the clipboard, replacing what was there.
        std::function<void(const QString& text)> copyText;
        // Adds the minutes of a meeting as a new note; without it the review offers no
        // saving to notes.
        std::function<void(const Meeting& meeting)> saveToNotes;
        // Writes the minutes; null when the program has no summariser.
        QPointer<MeetingSummarizer> summarizer;
        // The settings file the local model's address is written in, named by the setup
        // hint of the minutes tab.
        QString settingsFile;
        // Asks where to export, offering `proposedName`; nothing when cancelled.
        std::function<std::optional<QString>(
            const QString& proposedName, MeetingExportFormat format)>
            chooseExportFile;
    };

    static constexpr int kFlashMs = 1400;

    MeetingReviewView(
        const QUuid& id, MeetingStore& store, Hooks hooks = {}, QWidget* parent = nullptr);
    ~MeetingReviewView() override;

    // The tab a new review opens on: 0 the transcript, any other the minutes.
    static int& initialTab();

    const std::optional<Meeting>& meeting() const { return meeting_; }
    MeetingPlayer& player() { return *player_; }
    int tab() const { return tab_; }
    void setTab(int tab);

    // The turn being heard: the last stored turn that has begun 0.3 s ahead of the
    // position; nothing before playback has moved from the start.
    std::optional<QUuid> playingTurnID() const;
    // The confirmation message shown now; empty when none.
    QString flash() const { return flash_; }
    void showFlash(const QString& text);

    // Edits, each saved at once; nothing happens without a meeting.
    void setTitle(const QString& title);
    void assignSpeaker(const QUuid& turn, const QUuid& speaker);
    void addSpeaker(const QUuid& turn);
    void renameSpeaker(const QUuid& speaker);
    void toggleStar(const QUuid& turn);
    // Replaces the turn's text and drops its translation; an empty text deletes the turn.
    void editTurn(const QUuid& turn, const QString& text);
    // Plays from a little before `seconds`, so that the turn's first word is heard.
    void playFrom(double seconds);

    // Records a turn's translation (empty: tried, nothing came); with the turn gone the
    // meeting is still saved as it is.
    void setTranslation(const QUuid& turn, const QString& translation);

    // Replaces the meeting's minutes.
    void setSummary(const MeetingSummary& summary);

    // The Markdown minutes with translations on the clipboard, then a confirmation.
    void copyMinutes();
    // The minutes, without translations, as a new note, then a confirmation.
    void saveToNotes();

    // The more menu: show the recording's folder, a separator, delete.
    QList<PopupItem> moreMenuItems();
    // Asks first; on yes, stops playback, deletes the meeting and its folder and goes to
    // the setup screen.
    void deleteMeeting();

    QLineEdit* titleField() const { return titleField_; }
    QLabel* headerLabel() const { return header_; }
    // Shown while the store waits for room on the disk to write the meeting.
    QLabel* unsavedLabel() const { return unsavedLabel_; }
    static QString unsavedText();
    // One line for each stretch of the meeting without sound; hidden when it has none.
    QLabel* soundGapsLabel() const { return soundGapsLabel_; }
    QLabel* flashLabel() const { return flashLabel_; }
    TextTabs* tabs() const { return tabs_; }
    ReviewTranscriptTab* transcriptTab() const { return transcriptPage_; }
    ReviewExportBar* exportBar() const { return exportBar_; }
    ReviewMinutesTab* minutesTab() const { return minutesPage_; }
    const Hooks& hooks() const { return hooks_; }
    MeetingStore& store() const { return store_; }

signals:
    // The meeting copy changed (an edit or a reload of the header).
    void meetingChanged();

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildNotFound();
    void build();
    // Stores the changed copy and saves it.
    void commit(const Meeting& changed);
    // Applies `edit` to a copy of the meeting and commits it; nothing without a meeting.
    void change(const std::function<void(Meeting&)>& edit);
    void placeFlash();
    // Takes the store's copy of the meeting when it differs from the view's.
    void followStore();

    const QUuid id_;
    MeetingStore& store_;
    Hooks hooks_;
    std::optional<Meeting> meeting_;
    std::unique_ptr<MeetingPlayer> player_;
    int tab_;
    QString flash_;
    QLineEdit* titleField_ = nullptr;
    QLabel* header_ = nullptr;
    // The header line whole; the label shows as much of it as fits.
    QString headerText_;
    void elideHeader();
    QLabel* unsavedLabel_ = nullptr;
    QLabel* soundGapsLabel_ = nullptr;
    QLabel* flashLabel_ = nullptr;
    TextTabs* tabs_ = nullptr;
    QStackedLayout* pages_ = nullptr;
    ReviewTranscriptTab* transcriptPage_ = nullptr;
    ReviewExportBar* exportBar_ = nullptr;
    ReviewMinutesTab* minutesPage_ = nullptr;
};

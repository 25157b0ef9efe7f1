#pragma once

#include "core/MainQueue.h"
#include "meeting/library/Meeting.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ChannelButton;
class EndButton;
class JumpButton;
class LiveWaveform;
class MeetingPrefs;
class MeetingRecorder;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;
class SymbolButton;
class RecDot;
class Shortcuts;
class TranscriptList;

// The meeting window while a meeting is prepared, recorded, paused or saved: the
// recording dot and time, the title, the channel switches beside the waveform, the
// recorder's status and problems, and the live transcript. Every change goes to the
// recorder's meeting in memory; nothing here saves, the recorder's autosave and its stop
// write the file.
class LiveMeetingView : public QWidget
{
    Q_OBJECT

public:
    struct Hooks {
        // Ends the meeting, or gives up a start; returns at once.
        std::function<void()> stop;
        // Asks for a speaker's name; nothing when cancelled or left blank.
        std::function<std::optional<QString>(const QString& title, const QString& initial)>
            promptName;
        // The language live translations are made into.
        std::function<QString()> targetLanguage;
        // Times the reading of the clock; the event loop's own timers when none is given.
        MainQueue* queue = nullptr;
    };

    // The elapsed time is read this often while the view shows a meeting.
    static constexpr int kClockMs = 500;

    LiveMeetingView(MeetingRecorder& recorder, MeetingPrefs& prefs, Shortcuts& shortcuts,
        Hooks hooks, QWidget* parent = nullptr);

    // Whether the transcript keeps its newest text in view.
    bool follow() const { return follow_; }
    void setFollow(bool follow);

    // The transcript edits of the rows.
    void addSpeaker(const QUuid& turn);
    void renameSpeaker(const QUuid& speaker);

    // What the view shows; tests read these.
    RecDot* dot() const { return dot_; }
    QLabel* timeLabel() const { return time_; }
    QLabel* phaseLabel() const { return phase_; }
    SymbolButton* starButton() const { return star_; }
    SymbolButton* translateButton() const { return translate_; }
    SymbolButton* pauseButton() const { return pause_; }
    EndButton* endButton() const { return end_; }
    QLineEdit* titleField() const { return title_; }
    ChannelButton* channelButton(MeetingChannel channel) const;
    // The blank that holds a channel button's place while the channel does not record.
    QWidget* channelPlaceholder(MeetingChannel channel) const;
    LiveWaveform* waveform() const { return waveform_; }
    QLabel* statusLabel() const { return status_; }
    QList<QLabel*> problemLabels() const { return problems_; }
    TranscriptList* transcript() const { return list_; }
    QWidget* emptyState() const { return empty_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    JumpButton* jumpButton() const { return jump_; }
    // Whether the transcript (not the empty state) is in front.
    bool showsTranscript() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildControls();
    QWidget* buildTranscriptArea();

    void refreshPhase();
    void refreshMeeting();
    void refreshChannels();
    void refreshStatus();
    void refreshProblems();
    void refreshTime();
    void refreshTranslate();
    void refreshEmptyState();
    void refreshEndToolTip();
    void placeJumpButton();
    void followClock();
    void editTitle(const QString& text);
    void toggleMute(MeetingChannel channel);

    MeetingRecorder& recorder_;
    MeetingPrefs& prefs_;
    Shortcuts& shortcuts_;
    Hooks hooks_;
    bool follow_ = true;
    QUuid shownMeeting_;
    std::unique_ptr<MainQueue> ownQueue_;
    MainQueue& queue_;
    // Reads the clock while it runs.
    WorkItem clock_;
    bool clockRunning_ = false;

    RecDot* dot_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* phase_ = nullptr;
    SymbolButton* star_ = nullptr;
    SymbolButton* translate_ = nullptr;
    SymbolButton* pause_ = nullptr;
    EndButton* end_ = nullptr;
    QLineEdit* title_ = nullptr;
    ChannelButton* meButton_ = nullptr;
    ChannelButton* themButton_ = nullptr;
    QWidget* mePlace_ = nullptr;
    QWidget* themPlace_ = nullptr;
    LiveWaveform* waveform_ = nullptr;
    QLabel* status_ = nullptr;
    QVBoxLayout* problemColumn_ = nullptr;
    QList<QLabel*> problems_;
    QWidget* area_ = nullptr;
    QStackedLayout* body_ = nullptr;
    TranscriptList* list_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    JumpButton* jump_ = nullptr;
};

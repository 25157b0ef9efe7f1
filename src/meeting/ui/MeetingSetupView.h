#pragma once

#include "meeting/ui/MeetingSetupState.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class MeetingPrefs;
class MeetingRecorder;
class MeetingStore;
class QAbstractButton;
class QLabel;
class QTimer;
class QVBoxLayout;
class SetupOptionsCard;
class SetupSourcesCard;

// The screen on which a recording is prepared and started: the sources with each
// person's language, the options, what went wrong at the last start, the recent meetings
// and the start button. It keeps the state of the sound sources and the running meeting
// applications fresh while it is shown, and asks which engine will transcribe each
// person's language.
class MeetingSetupView : public QWidget
{
    Q_OBJECT

public:
    struct Services {
        MeetingPrefs& prefs;
        MeetingRecorder& recorder;
        MeetingStore& store;
        MeetingSetupChecks checks;
        // Starts the recording.
        std::function<void()> start;
        // Opens a stored meeting's review.
        std::function<void(const QUuid&)> openMeeting;
        // Starts the desktop's sound settings; false when there are none.
        std::function<bool()> openSoundSettings;
        // An installed application's icon, by its id.
        std::function<QPixmap(const QString&)> appIcon;
        // The name of the language translations are made into, and the meeting hot key as
        // shown (empty when it is switched off): read when the view is made and again
        // whenever `watchTexts` reports a change.
        std::function<QString()> targetLanguageName;
        std::function<QString()> hotKeyText;
        // Calls `changed`, while `context` lives, after each change of the translation
        // language or of the shortcuts.
        std::function<void(QObject* context, std::function<void()> changed)> watchTexts;
    };

    static constexpr int refreshIntervalMs = 1500;
    static constexpr int recentCount = 5;

    explicit MeetingSetupView(Services services, QWidget* parent = nullptr);

    // The program's own: the shared settings, recorder and store, this system's checks
    // (run on the thread pool), the sound settings program, the current meeting hot key
    // and translation language. `sourceExists` answers whether the sound server has an
    // input; `openMeeting` opens a review; `start` is the meeting window's start, which
    // shows the meeting live and falls back to this screen when the start fails.
    static Services systemServices(std::function<bool()> sourceExists,
        std::function<void(const QUuid&)> openMeeting, std::function<void()> start);

    // At least one chosen source can deliver sound; a source not checked yet counts.
    static bool canStart(bool useMic, SourceStatus mic, bool useSystem, SourceStatus system);
    bool canStart() const;

    const MeetingSetupState& state() const { return state_; }
    // Reads the sources and the running applications again.
    void refreshState();

    SetupSourcesCard* sourcesCard() const { return sources_; }
    SetupOptionsCard* optionsCard() const { return options_; }
    QAbstractButton* startButton() const { return start_; }
    // The hot key the start button shows.
    QString startHotKey() const;
    QList<QLabel*> problemLines() const;
    QList<QAbstractButton*> recentRows() const;
    QTimer* refreshTimer() const { return timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Person { me, them };
    void checkEngine(Person person);
    void updateProblems();
    void updateRecent();
    void updateStart();
    void updateTexts();

    Services s_;
    MeetingSetupState state_;
    SetupSourcesCard* sources_ = nullptr;
    SetupOptionsCard* options_ = nullptr;
    QVBoxLayout* problems_ = nullptr;
    QWidget* recentHeading_ = nullptr;
    QVBoxLayout* recent_ = nullptr;
    QAbstractButton* start_ = nullptr;
    QTimer* timer_ = nullptr;
    // Counts each person's engine checks and the state reads: an answer to an older one
    // is dropped.
    int meCheck_ = 0;
    int themCheck_ = 0;
    int stateRead_ = 0;
    bool reading_ = false;
};

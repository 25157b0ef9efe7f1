#pragma once

#include "core/BackgroundJob.h"
#include "core/MainQueue.h"
#include "meeting/library/Meeting.h"
#include "meeting/recorder/ChannelPipeline.h"
#include "meeting/recorder/EchoFilter.h"
#include "meeting/recorder/LiveTranscriber.h"
#include "meeting/recorder/LiveTranslation.h"
#include "meeting/recorder/StopSequence.h"
#include "meeting/recorder/TurnAssembly.h"
#include "meeting/recorder/TurnTranslation.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class ChannelPipeline;
class MeetingClock;
class MeetingPrefs;
class MicCapture;
class QTimer;
class SystemAudioCapture;

// The one recorder of meetings: its phase, the meeting being recorded and the live state
// the views show (unfinished text, open turns, levels). Everything here runs on the GUI
// thread; producers on other threads come back through queued calls.
class MeetingRecorder : public QObject
{
    Q_OBJECT

public:
    enum class Phase { idle, starting, recording, paused, stopping };
    Q_ENUM(Phase)

    // The meeting is saved after this much meeting time.
    static constexpr double autosaveInterval = 10;
    // The level log keeps a little more than this many seconds.
    static constexpr double levelLogSpan = 90;

    using SaveMeeting = std::function<void(const Meeting&)>;

    // What a recording is made of. Each returns nothing when it cannot make its part.
    struct Sources {
        std::function<std::unique_ptr<MicCapture>()> mic;
        std::function<std::unique_ptr<SystemAudioCapture>()> system;
        std::function<std::shared_ptr<LiveTranscriber>(
            const QString& locale, const QStringList& vocabulary)>
            transcriber;
        // The meeting's folder, created, for the channel files.
        std::function<QString(const QUuid& meeting)> folder;
        // Removes the folder of a meeting whose start recorded nothing, without waiting.
        std::function<void(const QUuid& meeting)> discard;
        // Runs slow work that may hang (a model loading, a sound server answering) off the
        // GUI thread.
        Offload background;
        // Converts a stopped meeting's channel files in its folder, in the background.
        std::function<void(const QString& folder)> finalizeAudio;
        // Translates a turn's text into the user's language (TurnTranslation::translate);
        // `done` runs on this thread while `context` lives.
        std::function<void(const QString& text, QObject* context, TurnTranslation::Done done)>
            translate;
        // The stored copy of a meeting.
        std::function<std::optional<Meeting>(const QUuid&)> stored;
        // Where the live translations wait for a turn's text to settle, and the start for
        // its slow steps (a timer of this thread without it).
        MainQueue* queue = nullptr;
        // Whether the microphone may be recorded; slow, called in the background.
        std::function<bool()> micAllowed;
    };

    // How long the start waits for its slow steps (the models' loads, the captures),
    // in milliseconds; what has not answered by then is left out and named in problems().
    static constexpr int startTimeoutMs = 20000;
    // The speech language a channel falls back to when the user chose none and the
    // default one cannot be transcribed here.
    static inline const QString fallbackSpeechLocale = QStringLiteral("en-US");
    // A channel that has brought no sound this long after the captures were opened is
    // named, with what to check, in milliseconds.
    static constexpr int noSoundMs = 5000;
    // How often a channel whose capture the sound server dropped tries to open it again,
    // in milliseconds.
    static constexpr int reconnectMs = 1000;
    // How long each wait of a stop may take, in milliseconds.
    using StopTimeouts = StopSequence::Timeouts;

    // `save` writes a meeting to the store; `clock` is the meeting clock every pipeline
    // of a recording shares.
    MeetingRecorder(MeetingPrefs& prefs, std::shared_ptr<MeetingClock> clock, SaveMeeting save,
        Sources sources, QObject* parent = nullptr);
    ~MeetingRecorder() override;
    // The program's recorder, made by the services object.
    static MeetingRecorder& shared();
    // This system's captures and speech engines, the store's folders, the thread pool.
    static Sources systemSources(std::function<QString(const QUuid&)> folder);

    Phase phase() const { return phase_; }
    const std::optional<Meeting>& meeting() const { return meeting_; }
    const QMap<MeetingChannel, QMap<int, QString>>& volatilePieces() const
    {
        return turns_.volatilePieces();
    }
    const QMap<MeetingChannel, QUuid>& openTurn() const { return turns_.openTurn(); }
    const QMap<MeetingChannel, float>& levels() const { return levels_; }
    const QSet<MeetingChannel>& activeChannels() const { return activeChannels_; }
    // Channels whose audio is replaced by silence; a missing channel is not muted.
    const QMap<MeetingChannel, bool>& muted() const { return muted_; }
    // Also hands the switches to the pipelines, each in order with its queued audio.
    void setMuted(const QMap<MeetingChannel, bool>& muted);
    bool isDemo() const { return demo_; }
    const std::optional<QString>& status() const { return status_; }
    const QStringList& problems() const { return problems_; }
    const QMap<MeetingChannel, QString>& engines() const { return engines_; }
    bool tickerRunning() const;
    double lastSave() const { return lastSave_; }
    MeetingClock& clock() { return *clock_; }

    // The channels' pipelines of the running recording.
    void setPipelines(std::map<MeetingChannel, std::shared_ptr<ChannelPipeline>> pipelines);

    // Where the channel's audio file starts on the meeting clock; 0 until its first audio
    // is written, and without a pipeline.
    double channelOffset(MeetingChannel channel) const;

    // The channel's unfinished text: its segments in order, joined by blanks.
    QString volatileText(MeetingChannel channel) const;
    // The logged levels of the last `window` seconds of the meeting clock.
    QList<LevelEntry> recentLevels(MeetingChannel channel, double window) const;
    void recordLevel(float level, MeetingChannel channel);

    // The turn of `meeting` that new text of the channel at time `t` goes to: the open
    // turn while it continues, else a new turn appended for the channel's speaker.
    int turnIndex(MeetingChannel channel, Meeting& meeting, double t);
    // A recognition result of the channel's transcriber (times on the channel's audio).
    void handlePiece(const LivePiece& piece, MeetingChannel channel);
    // Whether a microphone text from `start` to `end` is the other side heard again.
    bool isEcho(const QString& text, double start, double end) const;

    // Whether a channel of this stopped meeting still holds sound its file had no room
    // for: the meeting is not whole on the disk until it is written.
    bool soundPending(const QUuid& meeting) const { return soundPending_.contains(meeting); }

    // The store could not write this meeting: the live meeting says so while it records;
    // it stays in memory and the next save tries again.
    void saveFailed(const QUuid& meeting);
    // The store has written this meeting again: the live meeting no longer says it can't.
    void saveWritten(const QUuid& meeting);

    // Starts a recording of the channels the settings choose (only while idle); the
    // outcome shows in phase() and problems(). Returns before the recording runs.
    void start();
    // Answers on this thread whether the microphone may be recorded (never asks the user:
    // the sound server either has an input or not). Nothing arrives once this is gone.
    void requestMicAccess(std::function<void(bool)> done);

    // Ends the recording step by step without blocking: captures, queued audio, the
    // transcribers' last words, the unfinished text, the files, one save, then idle and
    // the finish hook. A stop while starting abandons the start; otherwise only while
    // recording or paused.
    void stop();
    void setStopTimeouts(StopTimeouts timeouts) { stopTimeouts_ = timeouts; }
    // Called once per completed stop, when the phase is idle again, with the meeting's id.
    void setOnFinished(std::function<void(const QUuid&)> onFinished)
    {
        onFinished_ = std::move(onFinished);
    }
    // Turns the channels' unfinished text into turn text (used by the stop).
    void flushVolatileText();

    // A turn is translated once its text has not changed for this long.
    static constexpr int translationDelayMs = LiveTranslation::delayMs;
    // Translates the turn once its text has settled; a newer request for the same turn
    // replaces one that is waiting or under way.
    void scheduleTranslation(const QUuid& turn);
    bool translationPending(const QUuid& turn) const { return translation_.pending(turn); }

    // The 0.5 s step while recording: closes quiet turns and autosaves.
    void tick();
    void togglePause();
    // Edits of the live meeting by the user. None saves: the next autosave or the stop
    // writes them. Without a meeting each does nothing.
    // Replaces the live meeting (its title, its speakers) as a whole.
    void setMeeting(const Meeting& meeting);
    // Gives the turn another speaker; when it is the channel's open or last turn, the
    // channel's next turns get that speaker too.
    void reassignSpeaker(const QUuid& turn, const QUuid& speaker);
    void toggleStar(const QUuid& turn);
    // Stars or unstars the last turn that has text.
    void toggleStarOnLastTurn();

    // A sample meeting shown as if it were being recorded, without audio; only while
    // idle, since it replaces the meeting.
    void loadDemo();
    void startDemoLive();

signals:
    void phaseChanged(MeetingRecorder::Phase phase);
    void meetingChanged();
    void volatileChanged();
    void openTurnChanged();
    void levelsChanged();
    void mutedChanged();
    void statusChanged();
    void problemsChanged();
    // soundPending() of the meeting changed.
    void soundPendingChanged(const QUuid& meeting, bool pending);

private:
    void setPhase(Phase phase);
    void publish(const Meeting& meeting);
    void report(const QString& problem);
    // Tells the views what a change of the turns touched.
    void announce(const TurnAssembly::Changes& changes);
    // What the echo test looks at besides the turns.
    EchoContext echoContext() const;
    // What the live meeting shows while its files cannot be written.
    static QString unwritableProblem();
    // What the disk does not take now (the meeting's record, a channel's file, by name):
    // unwritableProblem() is shown while any is left.
    QSet<QString> unwritable_;
    void setUnwritable(const QString& what, bool unwritable);
    // A stretch of the meeting clock whose sound the disk had no room for, even once the
    // sound held in memory for it had reached its limit: said live and kept in the meeting,
    // which is saved again when the stop had saved it already.
    void soundLost(MeetingChannel channel, double from, double to);

    // The start of a recording (MeetingRecorderStart.cpp).
    struct Start;
    // Runs `work` in the background, then `then` on this thread unless the start it
    // belongs to was stopped or replaced meanwhile. The work, which may never return,
    // keeps nothing of the start alive.
    using Then = std::function<void(const std::shared_ptr<Start>& start)>;
    void await(const std::shared_ptr<Start>& start, std::function<void()> work, Then then);
    bool current(int generation) const;

    void makeChannels(const std::shared_ptr<Start>& start);
    void startTranscribers(const std::shared_ptr<Start>& start);
    void startCaptures(std::shared_ptr<Start> start);
    // The microphone's start has answered, with the problem it met if any.
    void micAnswered(const std::shared_ptr<Start>& start, std::optional<QString> problem);
    void systemProblem(const std::shared_ptr<Start>& start, const QString& problem);
    // Registers a slow step of the start; `late` runs if it has not answered in time.
    int beginStep(
        const std::shared_ptr<Start>& start, const QString& name, std::function<void()> late);
    void stepDone(const std::shared_ptr<Start>& start, int step);
    void startTimedOut(const std::shared_ptr<Start>& start);
    void finishStart(std::shared_ptr<Start> start);
    // Back to idle from a start, dropping the pipelines and meeting it had set up.
    void abandonStart();

    void completeStop();
    // Hands what a stopped meeting freed back to the system.
    static void giveMemoryBack();

    // A channel whose capture ended by itself while recording (the sound server went
    // away): since when, on the meeting clock, it has had no sound, and the line the live
    // meeting shows until it has sound again.
    struct LostCapture {
        double since = 0;
        QString problem;
    };
    QMap<MeetingChannel, LostCapture> lostCaptures_;
    // The programs the system capture listens to alone, for its reopening.
    QStringList systemPrograms_;
    // Hooks a capture up to its channel's pipeline and to captureEnded().
    void wire(MicCapture& mic, const std::shared_ptr<ChannelPipeline>& pipeline);
    void wire(SystemAudioCapture& system, const std::shared_ptr<ChannelPipeline>& pipeline);
    void captureEnded(MeetingChannel channel, const QString& reason);
    // Tries to open the channel's capture again after reconnectMs, until it records or the
    // recording ends.
    void reconnectLater(MeetingChannel channel);
    void reconnect(MeetingChannel channel);
    // Whether the attempt of recording `generation` to reopen the channel still counts.
    bool stillLost(MeetingChannel channel, int generation) const;
    void reconnected(MeetingChannel channel);
    // Stops and drops a capture off this thread: a sound server may take its time.
    template <typename Capture> void dropLater(std::shared_ptr<Capture> capture);
    // Removes a line from problems().
    void withdraw(const QString& problem);
    // What the live meeting says of a channel that has brought no sound yet.
    static QString noSoundText(MeetingChannel channel);
    // Names the channels of the recording `generation` that have brought no sound yet.
    void checkSound(int generation, QList<MeetingChannel> channels);

    MeetingPrefs& prefs_;
    std::shared_ptr<MeetingClock> clock_;
    SaveMeeting save_;

    Phase phase_ = Phase::idle;
    std::optional<Meeting> meeting_;
    TurnAssembly turns_;
    QMap<MeetingChannel, float> levels_;
    QMap<MeetingChannel, bool> muted_;
    QSet<MeetingChannel> activeChannels_;
    QMap<MeetingChannel, QList<LevelEntry>> levelLog_;
    std::map<MeetingChannel, std::shared_ptr<ChannelPipeline>> pipelines_;
    double lastSave_ = 0;
    bool demo_ = false;
    std::optional<QString> status_;
    QStringList problems_;
    QMap<MeetingChannel, QString> engines_;
    Sources sources_;
    std::shared_ptr<MicCapture> mic_;
    std::shared_ptr<SystemAudioCapture> system_;
    QMap<MeetingChannel, std::shared_ptr<LiveTranscriber>> transcribers_;
    QTimer* ticker_ = nullptr;
    // Counts starts; a wait that returns to an older start finds it abandoned.
    int generation_ = 0;
    // The start under way: its owner, which its steps only point to.
    std::shared_ptr<Start> start_;

    StopTimeouts stopTimeouts_;
    // The program is ending: its stop keeps the words, not the converted sound.
    bool quitting_ = false;
    std::function<void(const QUuid&)> onFinished_;
    // The stop under way, and the meeting time it found.
    StopSequence* stopping_ = nullptr;
    double stopElapsed_ = 0;
    // The meeting the last stop saved: what reaches it later must be saved too.
    std::optional<QUuid> savedByStop_;
    // Channels of stopped meetings that may still wait for room to write the sound they
    // held: at a quit that sound is given up, and the meeting is told so.
    struct StoppedChannel {
        QUuid meeting;
        MeetingChannel channel;
        std::shared_ptr<ChannelPipeline::HeldSound> held;
    };
    std::vector<StoppedChannel> stoppedChannels_;
    // The channels of each meeting that wait for room to write the sound they held.
    QMap<QUuid, QSet<MeetingChannel>> soundPending_;
    void setSoundPending(const QUuid& meeting, MeetingChannel channel, bool holding);
    // Gives the held sound of `channels` up and stores each stretch lost, as known within
    // `waitMs`.
    void giveUpHeldSound(std::vector<StoppedChannel> channels, int waitMs);
    LiveTranslation translation_;
};

#include "meeting/recorder/MeetingRecorder.h"

#include "core/BackgroundJob.h"
#include "core/TextLookup.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/recorder/ChannelPipeline.h"
#include "meeting/recorder/MeetingAudioFiles.h"
#include "meeting/recorder/MeetingAudioFormat.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/SpeechEngine.h"
#include "meeting/recorder/StopSequence.h"
#include "platform/AudioCapture.h"
#include "platform/ServiceSlot.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <malloc.h>

QString MeetingRecorder::unwritableProblem()
{
    return L("Không lưu được cuộc họp vào ổ đĩa (đầy hoặc không ghi được) — vẫn ghi tiếp và "
             "lưu lại khi ổ đĩa cho phép.");
}

void MeetingRecorder::soundLost(MeetingChannel channel, double from, double to)
{
    report(lostSoundText(from, to));
    if (!meeting_)
        return;
    Meeting copy = *meeting_;
    copy.addSoundGap(channel, from, to);
    if (copy == *meeting_)
        return;
    publish(copy);
    // While recording the next save takes it along. A channel that ends after the stop's
    // save adds it to the stored copy, which may have been edited since.
    if (phase_ != Phase::idle || savedByStop_ != copy.id || demo_ || !save_ || !sources_.stored)
        return;
    if (std::optional<Meeting> stored = sources_.stored(copy.id)) {
        stored->addSoundGap(channel, from, to);
        save_(*stored);
    }
}

MeetingRecorder::MeetingRecorder(MeetingPrefs& prefs, std::shared_ptr<MeetingClock> clock,
    SaveMeeting save, Sources sources, QObject* parent)
    : QObject(parent)
    , prefs_(prefs)
    , clock_(std::move(clock))
    , save_(std::move(save))
    , sources_(std::move(sources))
    , translation_(this,
          LiveTranslation::Hooks{sources_.translate, sources_.queue, sources_.stored, save_,
              [this]() -> const std::optional<Meeting>& { return meeting_; },
              [this](const Meeting& meeting) { publish(meeting); },
              [this](const QUuid& meeting) {
                  return phase_ == Phase::idle && savedByStop_ == meeting;
              }})
{
    // A quit ends the meeting as its stop does, so that every word on screen is kept; the
    // program's end waits while it stops (QuitPlan). Its sound is converted at the next
    // start, as that of any meeting cut short: the quit does not wait for it.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            quitting_ = true;
            stop();
        });
    // Also while starting (the first words may be in) and while stopping (the last ones
    // come in, and their translations reach the stored meeting).
    connect(&prefs_, &MeetingPrefs::translateLiveChanged, this, [this](bool on) {
        if (on && phase_ != Phase::idle)
            translation_.scheduleUntranslated();
    });
}

MeetingRecorder& MeetingRecorder::shared()
{
    return ServiceSlot<MeetingRecorder>::get("MeetingRecorder");
}

MeetingRecorder::Sources MeetingRecorder::systemSources(std::function<QString(const QUuid&)> folder)
{
    Sources s;
    s.mic = [] { return MicCapture::create(); };
    s.system = [] { return SystemAudioCapture::create(); };
    s.transcriber = [](const QString& locale, const QStringList& vocabulary) {
        return makeLiveTranscriber(locale, vocabulary);
    };
    s.folder = std::move(folder);
    s.background = Offloads::ownThread();
    s.micAllowed = [] { return MicCapture::inputAvailable(); };
    s.finalizeAudio = [](const QString& folder) {
        BackgroundJob<bool>::run(nullptr,
            [folder](JobControl&) {
                MeetingAudioFiles::finalize(folder);
                // The encoders' buffers go back as the meeting's own did at its stop.
                ::malloc_trim(0);
                return true;
            },
            {});
    };
    return s;
}

MeetingRecorder::~MeetingRecorder()
{
    // Each waits a little for its channel to let go.
    constexpr int kLetGoMs = 500;
    giveUpHeldSound(std::exchange(stoppedChannels_, {}), kLetGoMs);
    // The threads that call back end before the recorder does.
    if (mic_)
        mic_->stop();
    if (system_)
        system_->stop();
    StopSequence::Late stuck;
    std::vector<std::shared_ptr<ChannelPipeline>> pipelines;
    if (stopping_) {
        // A stop under way may have left a pipeline behind that never answers.
        stuck = stopping_->late();
        for (auto& [channel, pipeline] : stopping_->handOver())
            pipelines.push_back(std::move(pipeline));
    } else {
        for (const auto& transcriber : std::as_const(transcribers_))
            transcriber->finish();
    }
    for (auto& [channel, pipeline] : pipelines_)
        pipelines.push_back(std::move(pipeline));
    pipelines_.clear();
    std::sort(pipelines.begin(), pipelines.end());
    pipelines.erase(std::unique(pipelines.begin(), pipelines.end()), pipelines.end());
    // A channel the stop is closing may be waiting for the disk to take its sound, and
    // ending it waits for its thread: the sound is let go first, without waiting.
    std::vector<StoppedChannel> closing;
    for (const auto& pipeline : pipelines) {
        pipeline->giveUpHeldSound(0);
        if (meeting_ && !demo_)
            closing.push_back({meeting_->id, pipeline->channel(), pipeline->heldSound()});
    }
    StopSequence::release(std::move(pipelines), stuck);
    // The channels that have ended know what they lost; one left behind may never say.
    giveUpHeldSound(std::move(closing), 0);
}

void MeetingRecorder::giveUpHeldSound(std::vector<StoppedChannel> channels, int waitMs)
{
    // The stores are still there to keep what was lost.
    for (const StoppedChannel& stopped : channels) {
        const auto lost = stopped.held->giveUp(waitMs);
        if (!lost || !save_ || !sources_.stored)
            continue;
        if (std::optional<Meeting> stored = sources_.stored(stopped.meeting)) {
            stored->addSoundGap(stopped.channel, lost->first, lost->second);
            save_(*stored);
        }
    }
}

void MeetingRecorder::setSoundPending(const QUuid& meeting, MeetingChannel channel, bool holding)
{
    const bool before = soundPending_.contains(meeting);
    if (holding) {
        soundPending_[meeting].insert(channel);
    } else if (auto found = soundPending_.find(meeting); found != soundPending_.end()) {
        found->remove(channel);
        if (found->isEmpty())
            soundPending_.erase(found);
    }
    if (before != soundPending_.contains(meeting))
        emit soundPendingChanged(meeting, !before);
    // The sound a channel held after the stop is written (or given up): its file no longer
    // waits for the disk.
    if (!holding && meeting_ && meeting_->id == meeting)
        setUnwritable(MeetingChannels::rawValue(channel), false);
}

bool MeetingRecorder::tickerRunning() const
{
    return ticker_ && ticker_->isActive();
}

void MeetingRecorder::report(const QString& problem)
{
    // Both channels can fail alike (one language no engine hears): one line says it.
    if (problems_.contains(problem))
        return;
    problems_.append(problem);
    emit problemsChanged();
}

void MeetingRecorder::setUnwritable(const QString& what, bool unwritable)
{
    if (unwritable)
        unwritable_.insert(what);
    else
        unwritable_.remove(what);
    if (unwritable_.isEmpty())
        withdraw(unwritableProblem());
    else
        report(unwritableProblem());
}

void MeetingRecorder::saveFailed(const QUuid& meeting)
{
    if (meeting_ && meeting_->id == meeting && !demo_)
        setUnwritable(QStringLiteral("record"), true);
}

void MeetingRecorder::saveWritten(const QUuid& meeting)
{
    if (meeting_ && meeting_->id == meeting && unwritable_.contains(QStringLiteral("record")))
        setUnwritable(QStringLiteral("record"), false);
}

void MeetingRecorder::requestMicAccess(std::function<void(bool)> done)
{
    if (!sources_.micAllowed) {
        done(false);
        return;
    }
    sources_.background(this, [allowed = sources_.micAllowed, done = std::move(done)] {
        const bool answer = allowed();
        return [done, answer] { done(answer); };
    });
}

void MeetingRecorder::setPipelines(
    std::map<MeetingChannel, std::shared_ptr<ChannelPipeline>> pipelines)
{
    pipelines_ = std::move(pipelines);
}

void MeetingRecorder::setMuted(const QMap<MeetingChannel, bool>& muted)
{
    muted_ = muted;
    emit mutedChanged();
    for (const auto& [channel, pipeline] : pipelines_)
        pipeline->setMuted(muted_.value(channel, false));
}

void MeetingRecorder::setPhase(Phase phase)
{
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit phaseChanged(phase);
}

void MeetingRecorder::publish(const Meeting& meeting)
{
    meeting_ = meeting;
    emit meetingChanged();
}

QString MeetingRecorder::volatileText(MeetingChannel channel) const
{
    return turns_.volatileText(channel);
}

QList<LevelEntry> MeetingRecorder::recentLevels(MeetingChannel channel, double window) const
{
    const double cutoff = clock_->elapsed() - window;
    QList<LevelEntry> recent;
    for (const LevelEntry& entry : levelLog_.value(channel))
        if (entry.time >= cutoff)
            recent.append(entry);
    return recent;
}

void MeetingRecorder::recordLevel(float level, MeetingChannel channel)
{
    if (!levels_.contains(channel))
        withdraw(noSoundText(channel));
    levels_[channel] = level;
    const double t = clock_->elapsed();
    QList<LevelEntry>& log = levelLog_[channel];
    log.append({t, level});
    // Thinned by a quarter at a time, not entry by entry.
    if (t - log.first().time > levelLogSpan && log.size() >= 4)
        log.remove(0, log.size() / 4);
    emit levelsChanged();
}

double MeetingRecorder::channelOffset(MeetingChannel channel) const
{
    const auto found = pipelines_.find(channel);
    if (found == pipelines_.end() || !found->second)
        return 0;
    return found->second->startOffset().value_or(0);
}

void MeetingRecorder::announce(const TurnAssembly::Changes& changes)
{
    if (changes.volatileText)
        emit volatileChanged();
    if (changes.openTurns)
        emit openTurnChanged();
}

int MeetingRecorder::turnIndex(MeetingChannel channel, Meeting& meeting, double t)
{
    TurnAssembly::Changes changes;
    const int index = turns_.turnIndex(channel, meeting, t, changes);
    announce(changes);
    return index;
}

EchoContext MeetingRecorder::echoContext() const
{
    EchoContext context;
    context.hasThemChannel = pipelines_.count(MeetingChannel::them) > 0;
    if (levels_.contains(MeetingChannel::them))
        context.themLevel = levels_.value(MeetingChannel::them);
    context.themLevels = levelLog_.value(MeetingChannel::them);
    context.meLevels = levelLog_.value(MeetingChannel::me);
    context.echoCancel = prefs_.echoCancel();
    return context;
}

bool MeetingRecorder::isEcho(const QString& text, double start, double end) const
{
    return turns_.isEcho(meeting_ ? *meeting_ : Meeting(), echoContext(), text, start, end);
}

void MeetingRecorder::handlePiece(const LivePiece& piece, MeetingChannel channel)
{
    if (!meeting_ || phase_ == Phase::idle)
        return;
    Meeting meeting = *meeting_;
    TurnAssembly::PieceContext context;
    context.offset = channelOffset(channel);
    context.now = clock_->elapsed();
    context.echo = echoContext();
    const TurnAssembly::Changes changes = turns_.place(piece, channel, meeting, context);
    announce(changes);
    if (!changes.meeting)
        return;
    publish(meeting);
    if (changes.textAdded && prefs_.translateLive())
        scheduleTranslation(*changes.textAdded);
}

void MeetingRecorder::tick()
{
    if (!meeting_ || phase_ != Phase::recording)
        return;
    Meeting copy = *meeting_;
    const double now = clock_->elapsed();
    const TurnAssembly::Changes closed = turns_.closeQuietTurns(copy, now);
    announce(closed);
    if (closed.meeting)
        publish(copy);

    if (now - lastSave_ > autosaveInterval && !demo_) {
        lastSave_ = now;
        copy.duration = now;
        for (const auto& [channel, pipeline] : pipelines_)
            if (const auto start = pipeline ? pipeline->startOffset() : std::nullopt)
                copy.audioOffsets[MeetingChannels::rawValue(channel)] = *start;
        const QList<QUuid> stillOpen = turns_.openTurn().values();
        copy.turns.removeIf(
            [&](const MeetingTurn& t) { return t.text.isEmpty() && !stillOpen.contains(t.id); });
        publish(copy);
        if (save_)
            save_(copy);
    }
}

void MeetingRecorder::togglePause()
{
    if (phase_ == Phase::paused) {
        clock_->resume();
        for (const auto& [channel, pipeline] : pipelines_)
            pipeline->setPaused(false);
        setPhase(Phase::recording);
    } else if (phase_ == Phase::recording) {
        clock_->pause();
        for (const auto& [channel, pipeline] : pipelines_)
            pipeline->setPaused(true);
        // Text after the pause starts new turns.
        announce(turns_.closeAllTurns());
        setPhase(Phase::paused);
    }
}

void MeetingRecorder::setMeeting(const Meeting& meeting)
{
    if (meeting_)
        publish(meeting);
}

void MeetingRecorder::reassignSpeaker(const QUuid& turn, const QUuid& speaker)
{
    if (!meeting_)
        return;
    Meeting copy = *meeting_;
    const auto found = std::find_if(
        copy.turns.begin(), copy.turns.end(), [&](const MeetingTurn& t) { return t.id == turn; });
    if (found == copy.turns.end())
        return;
    found->speakerID = speaker;
    const MeetingChannel channel = found->channel;
    const bool laterOfChannel = std::any_of(std::next(found), copy.turns.end(),
        [&](const MeetingTurn& t) { return t.channel == channel; });
    // The channel's following turns belong to whoever speaks in its latest one.
    turns_.reassigned(channel, turn, !laterOfChannel, speaker);
    publish(copy);
}

void MeetingRecorder::toggleStar(const QUuid& turn)
{
    if (!meeting_)
        return;
    Meeting copy = *meeting_;
    for (MeetingTurn& t : copy.turns) {
        if (t.id == turn) {
            t.starred = !t.starred;
            break;
        }
    }
    publish(copy);
}

void MeetingRecorder::toggleStarOnLastTurn()
{
    if (!meeting_)
        return;
    const auto& turns = meeting_->turns;
    const auto last = std::find_if(
        turns.rbegin(), turns.rend(), [](const MeetingTurn& t) { return !t.text.isEmpty(); });
    if (last != turns.rend())
        toggleStar(last->id);
}

void MeetingRecorder::stop()
{
    if (phase_ == Phase::starting) {
        // The start in progress gives up at its next step; what it made goes with it.
        ++generation_;
        abandonStart();
        return;
    }
    if (phase_ != Phase::recording && phase_ != Phase::paused)
        return;
    setPhase(Phase::stopping);
    if (ticker_)
        ticker_->stop();
    if (mic_) {
        mic_->stop();
        mic_.reset();
    }
    StopSequence::Parts parts;
    parts.system = std::move(system_);
    system_.reset();
    for (const auto& [channel, pipeline] : pipelines_)
        parts.pipelines.emplace_back(channel, pipeline);
    parts.transcribers = transcribers_;
    stopping_ = new StopSequence(stopTimeouts_, std::move(parts),
        {[this] {
             // The meeting ends with its sound. The clock runs on while the queued
             // sound is written, which needs it, and the last words come in; while
             // paused it stands.
             stopElapsed_ = clock_->elapsed();
         },
            [this] {
                clock_->pause();
                flushVolatileText();
            },
            [this](const StopSequence::Late&) { completeStop(); }},
        this);
    stopping_->run();
}

void MeetingRecorder::completeStop()
{
    StopSequence* const stopping = std::exchange(stopping_, nullptr);
    // Gone once its last step, which called this, has returned.
    stopping->deleteLater();
    const StopSequence::Late late = stopping->late();
    StopSequence::Pipelines stopped = stopping->handOver();
    // Only what release() holds may keep a pipeline left behind.
    const auto release = [this, &stopped, &late](std::function<void()> afterStuck) {
        std::vector<std::shared_ptr<ChannelPipeline>> pipelines;
        for (auto& entry : std::exchange(stopped, {}))
            pipelines.push_back(std::move(entry.second));
        pipelines_.clear();
        transcribers_.clear();
        StopSequence::release(std::move(pipelines), late, this, std::move(afterStuck));
    };
    if (!meeting_) {
        release({});
        setPhase(Phase::idle);
        return;
    }
    Meeting copy = *meeting_;
    copy.turns.removeIf([](const MeetingTurn& t) { return t.text.trimmed().isEmpty(); });
    copy.duration = stopElapsed_;
    for (const auto& [channel, pipeline] : stopped)
        if (const auto start = pipeline->startOffset())
            copy.audioOffsets[MeetingChannels::rawValue(channel)] = *start;
    // A channel the sound server left has had no sound since, to the end.
    for (const auto& [channel, lost] : std::as_const(lostCaptures_).asKeyValueRange()) {
        copy.addSoundGap(channel, lost.since, stopElapsed_, MeetingSoundGap::Cause::soundServer);
        withdraw(lost.problem);
    }
    lostCaptures_.clear();
    // Nor does a turn lie past the end of its channel's sound (the last words of a channel
    // whose sound ended early are placed by the time of the other's).
    for (const auto& [channel, pipeline] : stopped) {
        const auto start = pipeline->startOffset();
        if (!start || late.count(pipeline.get()))
            continue;
        const double end = *start + double(pipeline->framesFed()) / MeetingAudio::sampleRate;
        for (MeetingTurn& turn : copy.turns) {
            if (turn.channel != channel)
                continue;
            turn.start = std::min(turn.start, end);
            turn.end = std::min(turn.end, end);
        }
    }
    publish(copy);
    if (!demo_ && save_) {
        save_(copy);
        savedByStop_ = copy.id;
    }

    // A channel whose disk had no room at the stop writes the sound it held once there is
    // room; only a quit before that loses it.
    std::erase_if(stoppedChannels_, [](const StoppedChannel& c) { return c.held->over(); });
    if (!demo_)
        for (const auto& [channel, pipeline] : stopped)
            stoppedChannels_.push_back({copy.id, channel, pipeline->heldSound()});

    const bool convert = !demo_ && !quitting_ && sources_.finalizeAudio && sources_.folder;
    const QString folder = convert ? sources_.folder(copy.id) : QString();
    // A pipeline left behind may still write its file: its audio is converted once it
    // has ended, not while it is being written.
    const bool allEnded = late.empty();
    release([this, convert, folder] {
        if (convert)
            sources_.finalizeAudio(folder);
    });
    activeChannels_.clear();
    levels_.clear();
    emit levelsChanged();
    turns_.show({}, {});
    emit openTurnChanged();
    emit volatileChanged();
    status_.reset();
    emit statusChanged();
    setPhase(Phase::idle);
    if (onFinished_)
        onFinished_(copy.id);
    giveMemoryBack();
    if (convert && allEnded)
        sources_.finalizeAudio(folder);
}

void MeetingRecorder::giveMemoryBack()
{
    // The speech models were loaded, and the channels worked, on threads of their own, each
    // with a heap of its own: what they freed stays resident there, tens of megabytes a
    // meeting, until the heaps are trimmed. A trim walks every heap: off this thread.
    QThreadPool::globalInstance()->start([] { ::malloc_trim(0); });
}

void MeetingRecorder::flushVolatileText()
{
    if (!meeting_)
        return;
    Meeting copy = *meeting_;
    announce(turns_.flush(copy, clock_->elapsed()));
    publish(copy);
}

void MeetingRecorder::scheduleTranslation(const QUuid& turn)
{
    translation_.schedule(turn);
}

#include "core/TextLookup.h"
#include "meeting/library/MeetingApp.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/SpeechLanguages.h"
#include "meeting/recorder/CaptureReasons.h"
#include "meeting/recorder/ChannelPipeline.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "platform/AudioCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtDebug>
#include <algorithm>

namespace
{
// Runs `work` on the GUI thread later, unless the recorder is gone by then. Posted to the
// application object, which outlives the recorder; the guard is read on the GUI thread.
void onGuiThread(QPointer<MeetingRecorder> recorder, std::function<void(MeetingRecorder&)> work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [recorder, work = std::move(work)] {
            if (recorder)
                work(*recorder);
        },
        Qt::QueuedConnection);
}

// Why a capture whose start the sound server never answered is missing.
QString noAnswer()
{
    return captureReasonText(QStringLiteral("the sound server's answer did not come in time"));
}

// An owned mono copy of captured samples for a pipeline's queue.
void submit(ChannelPipeline& pipeline, const float* samples, int64_t frames, int rate)
{
    pipeline.submit(AudioBuffer::monoFloat(rate, std::vector<float>(samples, samples + frames)));
}
} // namespace

// The start of a recording: the meeting and its channels, then the models' loads and the
// captures side by side, each a step with a bound; the recording runs once every step has
// answered or the bound has passed. A stop while starting abandons the start, and whatever
// of it answers later finds it gone.
//
// One start in progress: what it has made so far. Dropping it (an abandoned start) stops
// and drops everything in it.
struct MeetingRecorder::Start {
    int generation = 0;
    Meeting meeting;
    QList<MeetingChannel> channels;
    std::optional<MeetingApp> app;
    QStringList vocabulary;
    std::map<MeetingChannel, std::shared_ptr<ChannelPipeline>> pipelines;
    // Those whose model is loading, and those whose model has loaded.
    QMap<MeetingChannel, std::shared_ptr<LiveTranscriber>> loading;
    QMap<MeetingChannel, std::shared_ptr<LiveTranscriber>> transcribers;
    // Steps still under way (the system capture's start, the models' loads), each with
    // what to do when it has not answered in time.
    struct Step {
        QString name; // for the log
        std::function<void()> late;
    };
    std::map<int, Step> waiting;
    int nextStep = 0;
    QElapsedTimer took;
    std::shared_ptr<MicCapture> mic;
    std::shared_ptr<SystemAudioCapture> system;
    QSet<MeetingChannel> started;
    // The captures start side by side; their problems are told microphone first. A
    // problem of the system capture waits here while the microphone has not answered.
    bool micPending = false;
    std::optional<QString> heldSystemProblem;
};

bool MeetingRecorder::current(int generation) const
{
    return generation == generation_ && phase_ == Phase::starting;
}

void MeetingRecorder::await(
    const std::shared_ptr<Start>& start, std::function<void()> work, Then then)
{
    const std::weak_ptr<Start> weak = start;
    sources_.background(this, [this, weak, work = std::move(work), then = std::move(then)] {
        work();
        return [this, weak, then] {
            // Stopped, or stopped and started again, meanwhile: this start is over.
            const std::shared_ptr<Start> st = weak.lock();
            if (st && current(st->generation))
                then(st);
        };
    });
}

void MeetingRecorder::start()
{
    if (phase_ != Phase::idle)
        return;
    auto st = std::make_shared<Start>();
    st->generation = ++generation_;
    start_ = st;
    savedByStop_.reset();
    // The last meeting's length stays on the clock until it is stopped: every view of a
    // meeting that is getting ready reads 00:00.
    clock_->reset();
    setPhase(Phase::starting);
    demo_ = false;
    problems_.clear();
    unwritable_.clear();
    emit problemsChanged();
    status_ = L("Đang chuẩn bị…");
    emit statusChanged();
    turns_.reset();
    lostCaptures_.clear();
    levels_.clear();
    setMuted({}); // unmutes pipelines still there
    engines_.clear();
    levelLog_.clear();
    emit volatileChanged();
    emit openTurnChanged();
    emit levelsChanged();

    // No permission prompts here: whether the sound server, an input and the output's
    // monitor are there shows when the captures start.
    if (prefs_.useMic())
        st->channels.append(MeetingChannel::me);
    if (prefs_.useSystem())
        st->channels.append(MeetingChannel::them);
    if (st->channels.isEmpty()) {
        setPhase(Phase::idle);
        status_.reset();
        emit statusChanged();
        if (problems_.isEmpty())
            report(L("Hãy bật ít nhất một nguồn âm thanh."));
        return;
    }

    st->app = MeetingApp::withId(prefs_.sourceApp());
    const std::optional<QString> appName
        = st->app ? std::optional<QString>(st->app->name) : std::nullopt;
    const MeetingSpeaker me{QUuid::createUuid(), L("Tôi"), 0};
    const MeetingSpeaker them{
        QUuid::createUuid(), appName ? L("Họ (%@)", *appName) : L("Người khác"), 1};
    Meeting& meeting = st->meeting;
    meeting.title = defaultMeetingTitle(appName, QDateTime::currentDateTime());
    meeting.speakers = {me, them};
    meeting.meLocale = prefs_.meLang();
    meeting.themLocale = prefs_.themLang();
    meeting.sourceApp = appName;
    turns_.reset({{MeetingChannel::me, me.id}, {MeetingChannel::them, them.id}});
    st->vocabulary = prefs_.vocabularyList();
    makeChannels(st);
    startCaptures(st);
}

void MeetingRecorder::makeChannels(const std::shared_ptr<Start>& st)
{
    QPointer<MeetingRecorder> self(this);
    for (const MeetingChannel channel : std::as_const(st->channels)) {
        const QString file = sources_.folder(st->meeting.id) + u'/'
            + MeetingChannels::rawValue(channel) + QStringLiteral(".caf");
        auto pipeline = std::make_shared<ChannelPipeline>(channel, clock_, file.toStdString());
        pipeline->setOnLevel([self, channel](float level) {
            onGuiThread(
                self, [level, channel](MeetingRecorder& r) { r.recordLevel(level, channel); });
        });
        pipeline->setOnWriteFailed([self, channel] {
            onGuiThread(self, [channel](MeetingRecorder& r) {
                r.setUnwritable(MeetingChannels::rawValue(channel), true);
            });
        });
        pipeline->setOnWriteResumed([self, channel] {
            onGuiThread(self, [channel](MeetingRecorder& r) {
                r.setUnwritable(MeetingChannels::rawValue(channel), false);
            });
        });
        pipeline->setOnHoldingAfterClose([self, channel, id = st->meeting.id](bool holding) {
            onGuiThread(self, [id, channel, holding](MeetingRecorder& r) {
                r.setSoundPending(id, channel, holding);
            });
        });
        pipeline->setOnSoundLost([self, channel](double from, double to) {
            onGuiThread(
                self, [channel, from, to](MeetingRecorder& r) { r.soundLost(channel, from, to); });
        });
        st->pipelines[channel] = pipeline;

        QString& locale
            = channel == MeetingChannel::me ? st->meeting.meLocale : st->meeting.themLocale;
        std::shared_ptr<LiveTranscriber> transcriber = sources_.transcriber(locale, st->vocabulary);
        if (!transcriber && !prefs_.langChosen(channel) && locale != fallbackSpeechLocale) {
            // A language the user never chose (the desktop's, or none at all) that this
            // computer cannot hear: English rather than no text, and the user is told.
            if (auto english = sources_.transcriber(fallbackSpeechLocale, st->vocabulary)) {
                report(L("Máy tính này chưa nghe được %@ — ghi chữ bằng %@.",
                    speechLanguage(locale).name, speechLanguage(fallbackSpeechLocale).name));
                locale = fallbackSpeechLocale;
                transcriber = std::move(english);
            }
        }
        if (!transcriber) {
            report(L("Máy tính này chưa nghe được %@ — vẫn ghi âm, nhưng không có chữ.",
                speechLanguage(locale).name));
            continue;
        }
        // Fed from the first captured buffer on: what is said while the model loads is
        // kept and recognised once it is ready.
        pipeline->setTranscriber(transcriber);
        st->loading[channel] = transcriber;
    }
}

void MeetingRecorder::startTranscribers(const std::shared_ptr<Start>& st)
{
    QPointer<MeetingRecorder> self(this);
    // Every channel's model loads at once, each on its own thread, while the captures run.
    for (auto [channel, transcriber] : st->loading.asKeyValueRange()) {
        auto error = std::make_shared<std::optional<QString>>();
        auto start = [self, channel, transcriber, error] {
            *error = transcriber->start(
                [self, channel](const LivePiece& piece) {
                    onGuiThread(self,
                        [piece, channel](MeetingRecorder& r) { r.handlePiece(piece, channel); });
                },
                [self](const QString& text) {
                    onGuiThread(self, [text](MeetingRecorder& r) {
                        r.status_ = text;
                        emit r.statusChanged();
                    });
                },
                [self](const std::optional<QString>& text) {
                    onGuiThread(self, [text](MeetingRecorder& r) {
                        r.status_ = text;
                        emit r.statusChanged();
                    });
                });
        };
        const QString who = L(channel == MeetingChannel::me ? "giọng bạn" : "người khác");
        const std::shared_ptr<ChannelPipeline> pipeline = st->pipelines.at(channel);
        const QString name
            = QStringLiteral("the speech model of ") + MeetingChannels::rawValue(channel);
        const int step = beginStep(st, name, [this, who, transcriber, pipeline] {
            // The channel records on without text. The engine gets no more sound, and is
            // told to end, so that a model that loads after all recognises nothing.
            report(
                L("Không nghe được %@: %@", who, L("Không tải được mô hình nhận dạng giọng nói")));
            pipeline->setTranscriber(nullptr);
            sources_.background(this, [transcriber] {
                transcriber->finish();
                return std::function<void()>();
            });
        });
        await(st, start,
            [this, step, who, channel, transcriber, error](const std::shared_ptr<Start>& st) {
                if (*error) {
                    report(L("Không nghe được %@: %@", who, **error));
                } else {
                    st->transcribers[channel] = transcriber;
                    engines_[channel] = transcriber->engineDescription();
                }
                stepDone(st, step);
            });
    }
}

int MeetingRecorder::beginStep(
    const std::shared_ptr<Start>& st, const QString& name, std::function<void()> late)
{
    const int step = st->nextStep++;
    st->waiting.emplace(step, Start::Step{name, std::move(late)});
    return step;
}

void MeetingRecorder::stepDone(const std::shared_ptr<Start>& st, int step)
{
    const auto found = st->waiting.find(step);
    if (found == st->waiting.end())
        return;
    if (!found->second.name.isEmpty())
        qInfo().noquote() << "meeting start:" << found->second.name << "answered after"
                          << st->took.elapsed() << "ms";
    st->waiting.erase(found);
    if (st->waiting.empty())
        finishStart(st);
}

void MeetingRecorder::startTimedOut(const std::shared_ptr<Start>& st)
{
    if (!current(st->generation) || st->waiting.empty())
        return;
    // What has not answered is left behind, each with its problem shown: the recording
    // goes on with the rest, or ends with the reasons when nothing records.
    for (auto& [step, waited] : std::exchange(st->waiting, {})) {
        if (!waited.late)
            continue;
        qWarning().noquote() << "meeting start:" << waited.name << "did not answer within"
                             << startTimeoutMs << "ms";
        waited.late();
    }
    finishStart(st);
}

void MeetingRecorder::startCaptures(std::shared_ptr<Start> st)
{
    pipelines_ = st->pipelines;
    publish(st->meeting);
    // 00:00 until the first sound arrives, then running: what the files hold begins with
    // the clock.
    clock_->startOnSound();
    st->took.start();
    // Done when the system capture has started and every model has loaded; this step
    // keeps the start from ending while the steps are still being begun.
    const int begun = beginStep(st, {}, {});
    startTranscribers(st);

    QPointer<MeetingRecorder> self(this);
    // What a step's late handler keeps of the start: the start holds its handlers.
    const std::weak_ptr<Start> weak = st;
    if (const auto me = st->pipelines.find(MeetingChannel::me); me != st->pipelines.end()) {
        auto mic = std::shared_ptr<MicCapture>(sources_.mic());
        wire(*mic, me->second);
        st->micPending = true;
        auto error = std::make_shared<std::optional<QString>>();
        const int step = beginStep(st, QStringLiteral("the microphone"), [this, weak] {
            // The capture is dropped, which stops it, once its start returns after all.
            if (const auto st = weak.lock())
                micAnswered(st, L("Không mở được micro: %@", noAnswer()));
        });
        // Connecting to the sound server waits for its answer, which may never come.
        await(
            st, [mic, error] { *error = mic->start(); },
            [this, step, mic, error](const std::shared_ptr<Start>& st) {
                if (*error) {
                    micAnswered(st, L("Không mở được micro: %@", captureReasonText(**error)));
                } else {
                    st->mic = mic;
                    st->started.insert(MeetingChannel::me);
                    micAnswered(st, std::nullopt);
                }
                stepDone(st, step);
            });
    }
    // A step that never answers (a sound server or a speech engine that hangs) ends the
    // wait here; only a start still under way hears of it.
    const int generation = st->generation;
    const auto bound = [this, weak, generation] {
        if (const auto st = weak.lock())
            startTimedOut(st);
        // A capture that runs but never delivers: the meeting's time goes on without it.
        if (generation == generation_ && phase_ != Phase::idle)
            clock_->startIfWaiting();
    };
    if (sources_.queue)
        sources_.queue->after(startTimeoutMs, this, bound);
    else
        QTimer::singleShot(startTimeoutMs, this, bound);
    // Sound that does not come is told long before the start gives up on it.
    const auto silent
        = [this, generation, channels = st->channels] { checkSound(generation, channels); };
    if (sources_.queue)
        sources_.queue->after(noSoundMs, this, silent);
    else
        QTimer::singleShot(noSoundMs, this, silent);

    const auto them = st->pipelines.find(MeetingChannel::them);
    if (them == st->pipelines.end()) {
        stepDone(st, begun);
        return;
    }
    auto system = std::shared_ptr<SystemAudioCapture>(sources_.system());
    wire(*system, them->second);
    const QStringList programs = st->app ? st->app->linuxIDs : QStringList();
    systemPrograms_ = programs;
    auto error = std::make_shared<std::optional<QString>>();
    const int step = beginStep(st, QStringLiteral("the system capture"), [this, weak] {
        // The capture is dropped, which stops it, once its start returns after all.
        if (const auto st = weak.lock())
            systemProblem(st, L("Không nghe được âm thanh máy: %@", noAnswer()));
    });
    // An abandoned start drops the capture when the wait ends, which stops it.
    await(
        st, [system, programs, error] { *error = system->start(programs); },
        [this, step, system, error](const std::shared_ptr<Start>& st) {
            if (*error) {
                systemProblem(
                    st, L("Không nghe được âm thanh máy: %@", captureReasonText(**error)));
            } else {
                st->started.insert(MeetingChannel::them);
                st->system = system;
            }
            stepDone(st, step);
        });
    stepDone(st, begun);
}

void MeetingRecorder::wire(MicCapture& mic, const std::shared_ptr<ChannelPipeline>& pipeline)
{
    mic.setOnBuffer([pipeline](const float* samples, int64_t frames, int rate) {
        submit(*pipeline, samples, frames, rate);
    });
    mic.setOnStop([self = QPointer<MeetingRecorder>(this)](const QString& reason) {
        onGuiThread(
            self, [reason](MeetingRecorder& r) { r.captureEnded(MeetingChannel::me, reason); });
    });
}

void MeetingRecorder::wire(
    SystemAudioCapture& system, const std::shared_ptr<ChannelPipeline>& pipeline)
{
    system.setOnBuffer([pipeline](const float* samples, int64_t frames, int rate) {
        submit(*pipeline, samples, frames, rate);
    });
    system.setOnStop([self = QPointer<MeetingRecorder>(this)](const QString& reason) {
        onGuiThread(
            self, [reason](MeetingRecorder& r) { r.captureEnded(MeetingChannel::them, reason); });
    });
}

void MeetingRecorder::captureEnded(MeetingChannel channel, const QString& reason)
{
    if ((phase_ != Phase::recording && phase_ != Phase::paused) || lostCaptures_.contains(channel))
        return;
    const QString why = captureReasonText(reason);
    LostCapture lost;
    lost.since = clock_->elapsed();
    lost.problem = channel == MeetingChannel::me
        ? L("Micro mất tiếng: %@ — sẽ ghi tiếp khi có lại.", why)
        : L("Âm thanh máy mất tiếng: %@ — sẽ ghi tiếp khi có lại.", why);
    lostCaptures_.insert(channel, lost);
    report(lost.problem);
    // The capture that ended is of no more use; its channel's text so far is kept.
    if (channel == MeetingChannel::me && mic_)
        dropLater(std::exchange(mic_, nullptr));
    if (channel == MeetingChannel::them && system_)
        dropLater(std::exchange(system_, nullptr));
    reconnectLater(channel);
}

void MeetingRecorder::reconnectLater(MeetingChannel channel)
{
    const int generation = generation_;
    const auto attempt = [this, channel, generation] {
        if (stillLost(channel, generation))
            reconnect(channel);
    };
    if (sources_.queue)
        sources_.queue->after(reconnectMs, this, attempt);
    else
        QTimer::singleShot(reconnectMs, this, attempt);
}

bool MeetingRecorder::stillLost(MeetingChannel channel, int generation) const
{
    return generation == generation_ && (phase_ == Phase::recording || phase_ == Phase::paused)
        && lostCaptures_.contains(channel) && pipelines_.count(channel) > 0;
}

void MeetingRecorder::reconnect(MeetingChannel channel)
{
    const int generation = generation_;
    const std::shared_ptr<ChannelPipeline> pipeline = pipelines_.at(channel);
    // Opening a capture waits for the sound server, which may not answer.
    const auto open = [this, channel, generation](auto capture, auto start, auto keep) {
        sources_.background(this, [this, channel, generation, capture, start, keep] {
            const std::optional<QString> error = start(*capture);
            return [this, channel, generation, capture, error, keep] {
                if (error || !stillLost(channel, generation)) {
                    dropLater(capture);
                    if (stillLost(channel, generation))
                        reconnectLater(channel);
                    return;
                }
                keep(capture);
                reconnected(channel);
            };
        });
    };
    if (channel == MeetingChannel::me) {
        std::shared_ptr<MicCapture> mic(sources_.mic());
        if (!mic)
            return reconnectLater(channel);
        wire(*mic, pipeline);
        open(
            mic, [](MicCapture& m) { return m.start(); },
            [this](std::shared_ptr<MicCapture> m) { mic_ = std::move(m); });
    } else {
        std::shared_ptr<SystemAudioCapture> system(sources_.system());
        if (!system)
            return reconnectLater(channel);
        wire(*system, pipeline);
        open(
            system,
            [programs = systemPrograms_](SystemAudioCapture& s) { return s.start(programs); },
            [this](std::shared_ptr<SystemAudioCapture> s) { system_ = std::move(s); });
    }
}

void MeetingRecorder::reconnected(MeetingChannel channel)
{
    const LostCapture lost = lostCaptures_.take(channel);
    withdraw(lost.problem);
    const double now = clock_->elapsed();
    // The pipeline fills the stretch with silence once the sound comes again, so that
    // what follows keeps its time; the meeting says there was nothing to hear.
    if (meeting_ && now > lost.since) {
        using Cause = MeetingSoundGap::Cause;
        Meeting copy = *meeting_;
        copy.addSoundGap(channel, lost.since, now, Cause::soundServer);
        // One outage is one line, however far apart its channels come back: the line of
        // the channel back first gives way to the whole outage's.
        for (const MeetingSoundGap& gap : meeting_->outages())
            if (gap.cause == Cause::soundServer && gap.from <= now && gap.to >= lost.since)
                withdraw(lostSoundText(gap.from, gap.to, gap.cause));
        publish(copy);
        for (const MeetingSoundGap& gap : copy.outages())
            if (gap.cause == Cause::soundServer && gap.from <= now && gap.to >= lost.since)
                report(lostSoundText(gap.from, gap.to, gap.cause));
    }
}

template <typename Capture> void MeetingRecorder::dropLater(std::shared_ptr<Capture> capture)
{
    sources_.background(this, [capture = std::move(capture)]() mutable {
        capture->stop();
        capture.reset();
        return std::function<void()>();
    });
}

QString MeetingRecorder::noSoundText(MeetingChannel channel)
{
    return channel == MeetingChannel::me
        ? L("Chưa nghe thấy tiếng từ micro — hãy kiểm tra micro đã được cắm, bật và chọn làm "
            "đầu vào.")
        : L("Chưa nghe thấy âm thanh máy — hãy kiểm tra máy đang phát tiếng qua đầu ra mặc "
            "định.");
}

void MeetingRecorder::checkSound(int generation, QList<MeetingChannel> channels)
{
    if (generation != generation_ || phase_ == Phase::idle || phase_ == Phase::stopping)
        return;
    for (MeetingChannel channel : channels) {
        // Only of captures that run: one that could not open is told already, and so is one
        // that the server dropped.
        const bool running = phase_ == Phase::starting
            ? start_ && start_->started.contains(channel)
            : activeChannels_.contains(channel) && !lostCaptures_.contains(channel);
        if (running && !levels_.contains(channel))
            report(noSoundText(channel));
    }
}

void MeetingRecorder::withdraw(const QString& problem)
{
    if (problems_.removeAll(problem) > 0)
        emit problemsChanged();
}

void MeetingRecorder::micAnswered(const std::shared_ptr<Start>& st, std::optional<QString> problem)
{
    if (!st->micPending)
        return;
    st->micPending = false;
    if (problem)
        report(*problem);
    if (auto held = std::exchange(st->heldSystemProblem, std::nullopt))
        report(*held);
}

void MeetingRecorder::systemProblem(const std::shared_ptr<Start>& st, const QString& problem)
{
    if (st->micPending)
        st->heldSystemProblem = problem;
    else
        report(problem);
}

void MeetingRecorder::finishStart(std::shared_ptr<Start> st)
{
    start_.reset();
    if (st->started.isEmpty()) {
        // Nothing records: back to idle, the reasons stay in the problems.
        abandonStart();
        return;
    }
    mic_ = st->mic;
    system_ = st->system;
    transcribers_ = st->transcribers;
    activeChannels_ = st->started;
    QStringList engines = engines_.values();
    std::sort(engines.begin(), engines.end());
    if (meeting_) {
        Meeting meeting = *meeting_;
        meeting.engine = engines.join(QStringLiteral(" · "));
        publish(meeting);
    }
    setPhase(Phase::recording);
    if (status_ == L("Đang chuẩn bị…")) {
        status_.reset();
        emit statusChanged();
    }
    lastSave_ = 0;
    if (save_ && meeting_)
        save_(*meeting_);
    if (!ticker_) {
        // A QTimer of the GUI thread also fires while menus and modal dialogs are open.
        ticker_ = new QTimer(this);
        ticker_->setInterval(500);
        connect(ticker_, &QTimer::timeout, this, &MeetingRecorder::tick);
    }
    ticker_->start();
}

void MeetingRecorder::abandonStart()
{
    start_.reset();
    if (!pipelines_.empty()) {
        clock_->pause();
        pipelines_.clear();
        // Never saved, so never listed: nothing of it is kept, not even its folder.
        if (meeting_ && sources_.discard)
            sources_.discard(meeting_->id);
        meeting_.reset();
        emit meetingChanged();
    }
    engines_.clear();
    setPhase(Phase::idle);
    status_.reset();
    emit statusChanged();
}

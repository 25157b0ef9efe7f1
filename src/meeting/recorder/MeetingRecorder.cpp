#include "meeting/recorder/MeetingRecorder.h"

#include "core/BackgroundJob.h"
#include "core/TextLookup.h"
#include "meeting/library/MeetingApp.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/SpeechLanguages.h"
#include "meeting/recorder/CaptureReasons.h"
#include "meeting/recorder/ChannelPipeline.h"
#include "meeting/recorder/MeetingAudioFiles.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/SpeechEngine.h"
#include "meeting/recorder/StopSequence.h"
#include "platform/AudioCapture.h"
#include "platform/ServiceSlot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <set>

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

// An owned mono copy of captured samples for a pipeline's queue.
void submit(ChannelPipeline& pipeline, const float* samples, int64_t frames, int rate)
{
    pipeline.submit(
        vx::AudioBuffer::monoFloat(rate, std::vector<float>(samples, samples + frames)));
}
} // namespace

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
    std::unique_ptr<MicCapture> mic;
    std::shared_ptr<SystemAudioCapture> system;
    QSet<MeetingChannel> started;
};

MeetingRecorder::MeetingRecorder(MeetingPrefs& prefs, std::shared_ptr<MeetingClock> clock,
    SaveMeeting save, Sources sources, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_clock(std::move(clock))
    , m_save(std::move(save))
    , m_sources(std::move(sources))
    , m_translation(this,
          LiveTranslation::Hooks{m_sources.translate, m_sources.queue, m_sources.stored, m_save,
              [this]() -> const std::optional<Meeting>& { return m_meeting; },
              [this](const Meeting& meeting) { publish(meeting); },
              [this](const QUuid& meeting) {
                  return m_phase == Phase::idle && m_savedByStop == meeting;
              }})
{
    connect(&m_prefs, &MeetingPrefs::translateLiveChanged, this, [this](bool on) {
        if (on && (m_phase == Phase::recording || m_phase == Phase::paused))
            m_translation.scheduleUntranslated();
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
                return true;
            },
            {});
    };
    return s;
}

MeetingRecorder::~MeetingRecorder()
{
    // The threads that call back end before the recorder does.
    if (m_mic)
        m_mic->stop();
    if (m_system)
        m_system->stop();
    StopSequence::Late stuck;
    if (m_stopping) {
        // A stop under way may have left a pipeline behind that never answers.
        stuck = m_stopping->late();
        m_stopping->handOver();
    } else {
        for (const auto& transcriber : std::as_const(m_transcribers))
            transcriber->finish();
    }
    std::vector<std::shared_ptr<ChannelPipeline>> pipelines;
    for (auto& [channel, pipeline] : m_pipelines)
        pipelines.push_back(std::move(pipeline));
    m_pipelines.clear();
    StopSequence::release(std::move(pipelines), stuck);
}

bool MeetingRecorder::tickerRunning() const
{
    return m_ticker && m_ticker->isActive();
}

void MeetingRecorder::report(const QString& problem)
{
    // Both channels can fail alike (one language no engine hears): one line says it.
    if (m_problems.contains(problem))
        return;
    m_problems.append(problem);
    emit problemsChanged();
}

bool MeetingRecorder::current(int generation) const
{
    return generation == m_generation && m_phase == Phase::starting;
}

void MeetingRecorder::await(int generation, std::function<void()> work, std::function<void()> then)
{
    m_sources.background(this, [this, generation, work = std::move(work), then = std::move(then)] {
        work();
        return [this, generation, then] {
            // Stopped, or stopped and started again, meanwhile: this start is over.
            if (current(generation))
                then();
        };
    });
}

void MeetingRecorder::requestMicAccess(std::function<void(bool)> done)
{
    if (!m_sources.micAllowed) {
        done(false);
        return;
    }
    m_sources.background(this, [allowed = m_sources.micAllowed, done = std::move(done)] {
        const bool answer = allowed();
        return [done, answer] { done(answer); };
    });
}

void MeetingRecorder::start()
{
    if (m_phase != Phase::idle)
        return;
    auto st = std::make_shared<Start>();
    st->generation = ++m_generation;
    m_savedByStop.reset();
    setPhase(Phase::starting);
    m_demo = false;
    m_problems.clear();
    emit problemsChanged();
    m_status = L("Đang chuẩn bị…");
    emit statusChanged();
    m_turns.reset();
    m_levels.clear();
    setMuted({}); // unmutes pipelines still there
    m_engines.clear();
    m_levelLog.clear();
    emit volatileChanged();
    emit openTurnChanged();
    emit levelsChanged();

    // No permission prompts here: whether the sound server, an input and the output's
    // monitor are there shows when the captures start.
    if (m_prefs.useMic())
        st->channels.append(MeetingChannel::me);
    if (m_prefs.useSystem())
        st->channels.append(MeetingChannel::them);
    if (st->channels.isEmpty()) {
        setPhase(Phase::idle);
        m_status.reset();
        emit statusChanged();
        if (m_problems.isEmpty())
            report(L("Hãy bật ít nhất một nguồn âm thanh."));
        return;
    }

    st->app = MeetingApp::withId(m_prefs.sourceApp());
    const std::optional<QString> appName
        = st->app ? std::optional<QString>(st->app->name) : std::nullopt;
    const MeetingSpeaker me{QUuid::createUuid(), L("Tôi"), 0};
    const MeetingSpeaker them{
        QUuid::createUuid(), appName ? L("Họ (%@)", *appName) : L("Người khác"), 1};
    Meeting& meeting = st->meeting;
    meeting.title = defaultMeetingTitle(appName, QDateTime::currentDateTime());
    meeting.speakers = {me, them};
    meeting.meLocale = m_prefs.meLang();
    meeting.themLocale = m_prefs.themLang();
    meeting.sourceApp = appName;
    m_turns.reset({{MeetingChannel::me, me.id}, {MeetingChannel::them, them.id}});
    st->vocabulary = m_prefs.vocabularyList();
    makeChannels(st);
    startCaptures(st);
}

void MeetingRecorder::makeChannels(const std::shared_ptr<Start>& st)
{
    QPointer<MeetingRecorder> self(this);
    for (const MeetingChannel channel : std::as_const(st->channels)) {
        const QString file = m_sources.folder(st->meeting.id) + u'/'
            + MeetingChannels::rawValue(channel) + QStringLiteral(".caf");
        auto pipeline = std::make_shared<ChannelPipeline>(channel, m_clock, file.toStdString());
        pipeline->setOnLevel([self, channel](float level) {
            onGuiThread(
                self, [level, channel](MeetingRecorder& r) { r.recordLevel(level, channel); });
        });
        st->pipelines[channel] = pipeline;

        const QString locale
            = channel == MeetingChannel::me ? m_prefs.meLang() : m_prefs.themLang();
        const std::shared_ptr<LiveTranscriber> transcriber
            = m_sources.transcriber(locale, st->vocabulary);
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
                        r.m_status = text;
                        emit r.statusChanged();
                    });
                },
                [self](const std::optional<QString>& text) {
                    onGuiThread(self, [text](MeetingRecorder& r) {
                        r.m_status = text;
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
            m_sources.background(this, [transcriber] {
                transcriber->finish();
                return std::function<void()>();
            });
        });
        await(st->generation, start, [this, st, step, who, channel, transcriber, error] {
            if (*error) {
                report(L("Không nghe được %@: %@", who, **error));
            } else {
                st->transcribers[channel] = transcriber;
                m_engines[channel] = transcriber->engineDescription();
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
    m_pipelines = st->pipelines;
    publish(st->meeting);
    m_clock->start();
    st->took.start();
    // Done when the system capture has started and every model has loaded; this step
    // keeps the start from ending while the steps are still being begun.
    const int begun = beginStep(st, {}, {});
    startTranscribers(st);

    QPointer<MeetingRecorder> self(this);
    if (const auto me = st->pipelines.find(MeetingChannel::me); me != st->pipelines.end()) {
        std::unique_ptr<MicCapture> mic = m_sources.mic();
        const std::shared_ptr<ChannelPipeline> pipeline = me->second;
        mic->setOnBuffer([pipeline](const float* samples, int64_t frames, int rate) {
            submit(*pipeline, samples, frames, rate);
        });
        if (const auto error = mic->start()) {
            report(L("Không mở được micro: %@", captureReasonText(*error)));
        } else {
            st->mic = std::move(mic);
            st->started.insert(MeetingChannel::me);
        }
    }
    // A step that never answers (a sound server or a speech engine that hangs) ends the
    // wait here; only a start still under way hears of it.
    const auto bound = [this, weak = std::weak_ptr<Start>(st)] {
        if (const auto st = weak.lock())
            startTimedOut(st);
    };
    if (m_sources.queue)
        m_sources.queue->after(startTimeoutMs, this, bound);
    else
        QTimer::singleShot(startTimeoutMs, this, bound);

    const auto them = st->pipelines.find(MeetingChannel::them);
    if (them == st->pipelines.end()) {
        stepDone(st, begun);
        return;
    }
    auto system = std::shared_ptr<SystemAudioCapture>(m_sources.system());
    const std::shared_ptr<ChannelPipeline> pipeline = them->second;
    system->setOnBuffer([pipeline](const float* samples, int64_t frames, int rate) {
        submit(*pipeline, samples, frames, rate);
    });
    system->setOnStop([self](const QString& reason) {
        onGuiThread(self, [reason](MeetingRecorder& r) {
            r.report(L("Âm thanh máy bị ngắt: %@", captureReasonText(reason)));
        });
    });
    const QStringList programs = st->app ? st->app->linuxIDs : QStringList();
    auto error = std::make_shared<std::optional<QString>>();
    const int step = beginStep(st, QStringLiteral("the system capture"), [this] {
        // The capture is dropped, which stops it, once its start returns after all.
        report(L("Không nghe được âm thanh máy: %@",
            captureReasonText(QStringLiteral("the sound server's answer did not come in time"))));
    });
    // An abandoned start drops the capture when the wait ends, which stops it.
    await(
        st->generation, [system, programs, error] { *error = system->start(programs); },
        [this, st, step, system, error] {
            if (*error) {
                report(L("Không nghe được âm thanh máy: %@", captureReasonText(**error)));
            } else {
                st->started.insert(MeetingChannel::them);
                st->system = system;
            }
            stepDone(st, step);
        });
    stepDone(st, begun);
}

void MeetingRecorder::setPipelines(
    std::map<MeetingChannel, std::shared_ptr<ChannelPipeline>> pipelines)
{
    m_pipelines = std::move(pipelines);
}

void MeetingRecorder::setMuted(const QMap<MeetingChannel, bool>& muted)
{
    m_muted = muted;
    emit mutedChanged();
    for (const auto& [channel, pipeline] : m_pipelines)
        pipeline->setMuted(m_muted.value(channel, false));
}

void MeetingRecorder::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged(phase);
}

void MeetingRecorder::publish(const Meeting& meeting)
{
    m_meeting = meeting;
    emit meetingChanged();
}

QString MeetingRecorder::volatileText(MeetingChannel channel) const
{
    return m_turns.volatileText(channel);
}

QList<LevelEntry> MeetingRecorder::recentLevels(MeetingChannel channel, double window) const
{
    const double cutoff = m_clock->elapsed() - window;
    QList<LevelEntry> recent;
    for (const LevelEntry& entry : m_levelLog.value(channel))
        if (entry.time >= cutoff)
            recent.append(entry);
    return recent;
}

void MeetingRecorder::recordLevel(float level, MeetingChannel channel)
{
    m_levels[channel] = level;
    const double t = m_clock->elapsed();
    QList<LevelEntry>& log = m_levelLog[channel];
    log.append({t, level});
    // Thinned by a quarter at a time, not entry by entry.
    if (t - log.first().time > levelLogSpan && log.size() >= 4)
        log.remove(0, log.size() / 4);
    emit levelsChanged();
}

double MeetingRecorder::channelOffset(MeetingChannel channel) const
{
    const auto found = m_pipelines.find(channel);
    if (found == m_pipelines.end() || !found->second)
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
    const int index = m_turns.turnIndex(channel, meeting, t, changes);
    announce(changes);
    return index;
}

EchoContext MeetingRecorder::echoContext() const
{
    EchoContext context;
    context.hasThemChannel = m_pipelines.count(MeetingChannel::them) > 0;
    if (m_levels.contains(MeetingChannel::them))
        context.themLevel = m_levels.value(MeetingChannel::them);
    context.themLevels = m_levelLog.value(MeetingChannel::them);
    context.meLevels = m_levelLog.value(MeetingChannel::me);
    context.echoCancel = m_prefs.echoCancel();
    return context;
}

bool MeetingRecorder::isEcho(const QString& text, double start, double end) const
{
    return m_turns.isEcho(m_meeting ? *m_meeting : Meeting(), echoContext(), text, start, end);
}

void MeetingRecorder::handlePiece(const LivePiece& piece, MeetingChannel channel)
{
    if (!m_meeting || m_phase == Phase::idle)
        return;
    Meeting meeting = *m_meeting;
    TurnAssembly::PieceContext context;
    context.offset = channelOffset(channel);
    context.now = m_clock->elapsed();
    context.echo = echoContext();
    const TurnAssembly::Changes changes = m_turns.place(piece, channel, meeting, context);
    announce(changes);
    if (!changes.meeting)
        return;
    publish(meeting);
    if (changes.textAdded && m_prefs.translateLive())
        scheduleTranslation(*changes.textAdded);
}

void MeetingRecorder::tick()
{
    if (!m_meeting || m_phase != Phase::recording)
        return;
    Meeting copy = *m_meeting;
    const double now = m_clock->elapsed();
    const TurnAssembly::Changes closed = m_turns.closeQuietTurns(copy, now);
    announce(closed);
    if (closed.meeting)
        publish(copy);

    if (now - m_lastSave > autosaveInterval && !m_demo) {
        m_lastSave = now;
        copy.duration = now;
        for (const auto& [channel, pipeline] : m_pipelines)
            if (const auto start = pipeline ? pipeline->startOffset() : std::nullopt)
                copy.audioOffsets[MeetingChannels::rawValue(channel)] = *start;
        const QList<QUuid> stillOpen = m_turns.openTurn().values();
        copy.turns.removeIf(
            [&](const MeetingTurn& t) { return t.text.isEmpty() && !stillOpen.contains(t.id); });
        publish(copy);
        if (m_save)
            m_save(copy);
    }
}

void MeetingRecorder::togglePause()
{
    if (m_phase == Phase::paused) {
        m_clock->resume();
        for (const auto& [channel, pipeline] : m_pipelines)
            pipeline->setPaused(false);
        setPhase(Phase::recording);
    } else if (m_phase == Phase::recording) {
        m_clock->pause();
        for (const auto& [channel, pipeline] : m_pipelines)
            pipeline->setPaused(true);
        // Text after the pause starts new turns.
        announce(m_turns.closeAllTurns());
        setPhase(Phase::paused);
    }
}

void MeetingRecorder::setMeeting(const Meeting& meeting)
{
    if (m_meeting)
        publish(meeting);
}

void MeetingRecorder::reassignSpeaker(const QUuid& turn, const QUuid& speaker)
{
    if (!m_meeting)
        return;
    Meeting copy = *m_meeting;
    const auto found = std::find_if(
        copy.turns.begin(), copy.turns.end(), [&](const MeetingTurn& t) { return t.id == turn; });
    if (found == copy.turns.end())
        return;
    found->speakerID = speaker;
    const MeetingChannel channel = found->channel;
    const bool laterOfChannel = std::any_of(std::next(found), copy.turns.end(),
        [&](const MeetingTurn& t) { return t.channel == channel; });
    // The channel's following turns belong to whoever speaks in its latest one.
    m_turns.reassigned(channel, turn, !laterOfChannel, speaker);
    publish(copy);
}

void MeetingRecorder::toggleStar(const QUuid& turn)
{
    if (!m_meeting)
        return;
    Meeting copy = *m_meeting;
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
    if (!m_meeting)
        return;
    const auto& turns = m_meeting->turns;
    const auto last = std::find_if(
        turns.rbegin(), turns.rend(), [](const MeetingTurn& t) { return !t.text.isEmpty(); });
    if (last != turns.rend())
        toggleStar(last->id);
}

void MeetingRecorder::loadDemo()
{
    // During a recording the demo would replace the meeting and lose its audio.
    if (m_phase != Phase::idle)
        return;
    const MeetingSpeaker me{QUuid::createUuid(), L("Tôi"), 0};
    const MeetingSpeaker nam{QUuid::createUuid(), QStringLiteral("Anh Nam"), 1};
    const MeetingSpeaker lan{QUuid::createUuid(), QStringLiteral("Chị Lan"), 2};
    Meeting demo;
    demo.title = QStringLiteral("Họp Zoom · Kế hoạch ra mắt");
    demo.speakers = {me, nam, lan};
    const auto turn = [](const MeetingSpeaker& who, MeetingChannel channel, double start,
                          double end, const char* text, bool starred) {
        MeetingTurn t;
        t.speakerID = who.id;
        t.channel = channel;
        t.start = start;
        t.end = end;
        t.text = QString::fromUtf8(text);
        t.starred = starred;
        return t;
    };
    demo.turns = {
        turn(nam, MeetingChannel::them, 3, 9,
            "Chào cả nhà, hôm nay mình chốt lịch ra mắt bản 1.2 nhé.", false),
        turn(me, MeetingChannel::me, 10, 16,
            "Em đề xuất thứ Năm tuần sau, bản build đã qua kiểm thử rồi ạ.", true),
        turn(lan, MeetingChannel::them, 17, 25,
            "Bên marketing cần thêm hai ngày để làm video giới thiệu và ảnh App Store.", false),
        turn(nam, MeetingChannel::them, 26, 30,
            "Ok vậy chốt thứ Hai tuần sau. Lan gửi bản nháp video trước thứ Sáu", false),
    };
    demo.meLocale = QStringLiteral("vi-VN");
    demo.themLocale = QStringLiteral("vi-VN");
    demo.sourceApp = QStringLiteral("Zoom");
    publish(demo);
    startDemoLive();
}

void MeetingRecorder::startDemoLive()
{
    m_demo = true;
    m_clock->start();
    // Before the phase: views read the channels when they hear of the recording.
    m_activeChannels = {MeetingChannel::me, MeetingChannel::them};
    m_levels = {{MeetingChannel::me, 0.1f}, {MeetingChannel::them, 0.7f}};
    setPhase(Phase::recording);
    emit levelsChanged();
    QMap<MeetingChannel, QUuid> open;
    if (m_meeting && !m_meeting->turns.isEmpty())
        open = {{MeetingChannel::them, m_meeting->turns.constLast().id}};
    m_turns.show(
        {{MeetingChannel::them, {{0, QStringLiteral("nhé, còn ảnh chụp màn hình thì")}}}}, open);
    if (!open.isEmpty())
        emit openTurnChanged();
    emit volatileChanged();
    // The user's translation choice stays as it is: the demo only shows, it sets nothing.
}

void MeetingRecorder::finishStart(std::shared_ptr<Start> st)
{
    if (st->started.isEmpty()) {
        // Nothing records: back to idle, the reasons stay in the problems.
        abandonStart();
        return;
    }
    m_mic = std::move(st->mic);
    m_system = st->system;
    m_transcribers = st->transcribers;
    m_activeChannels = st->started;
    QStringList engines = m_engines.values();
    std::sort(engines.begin(), engines.end());
    if (m_meeting) {
        Meeting meeting = *m_meeting;
        meeting.engine = engines.join(QStringLiteral(" · "));
        publish(meeting);
    }
    setPhase(Phase::recording);
    if (m_status == L("Đang chuẩn bị…")) {
        m_status.reset();
        emit statusChanged();
    }
    m_lastSave = 0;
    if (m_save && m_meeting)
        m_save(*m_meeting);
    if (!m_ticker) {
        // A QTimer of the GUI thread also fires while menus and modal dialogs are open.
        m_ticker = new QTimer(this);
        m_ticker->setInterval(500);
        connect(m_ticker, &QTimer::timeout, this, &MeetingRecorder::tick);
    }
    m_ticker->start();
}

void MeetingRecorder::stop()
{
    if (m_phase == Phase::starting) {
        // The start in progress gives up at its next step; what it made goes with it.
        ++m_generation;
        abandonStart();
        return;
    }
    if (m_phase != Phase::recording && m_phase != Phase::paused)
        return;
    setPhase(Phase::stopping);
    if (m_ticker)
        m_ticker->stop();
    if (m_mic) {
        m_mic->stop();
        m_mic.reset();
    }
    StopSequence::Parts parts;
    parts.system = std::move(m_system);
    m_system.reset();
    for (const auto& [channel, pipeline] : m_pipelines)
        parts.pipelines.emplace_back(channel, pipeline);
    parts.transcribers = m_transcribers;
    m_stopping = new StopSequence(m_stopTimeouts, std::move(parts),
        {[this] {
             // The meeting ends with its sound. The clock runs on while the queued
             // sound is written, which needs it, and the last words come in; while
             // paused it stands.
             m_stopElapsed = m_clock->elapsed();
         },
            [this] {
                m_clock->pause();
                flushVolatileText();
            },
            [this](const StopSequence::Late&) { completeStop(); }},
        this);
    m_stopping->run();
}

void MeetingRecorder::completeStop()
{
    StopSequence* const stopping = std::exchange(m_stopping, nullptr);
    // Gone once its last step, which called this, has returned.
    stopping->deleteLater();
    const StopSequence::Late late = stopping->late();
    StopSequence::Pipelines stopped = stopping->handOver();
    // Only what release() holds may keep a pipeline left behind.
    const auto release = [this, &stopped, &late](std::function<void()> afterStuck) {
        std::vector<std::shared_ptr<ChannelPipeline>> pipelines;
        for (auto& entry : std::exchange(stopped, {}))
            pipelines.push_back(std::move(entry.second));
        m_pipelines.clear();
        m_transcribers.clear();
        StopSequence::release(std::move(pipelines), late, this, std::move(afterStuck));
    };
    if (!m_meeting) {
        release({});
        setPhase(Phase::idle);
        return;
    }
    Meeting copy = *m_meeting;
    copy.turns.removeIf([](const MeetingTurn& t) { return t.text.trimmed().isEmpty(); });
    copy.duration = m_stopElapsed;
    for (const auto& [channel, pipeline] : stopped)
        if (const auto start = pipeline->startOffset())
            copy.audioOffsets[MeetingChannels::rawValue(channel)] = *start;
    publish(copy);
    if (!m_demo && m_save) {
        m_save(copy);
        m_savedByStop = copy.id;
    }

    const bool convert = !m_demo && m_sources.finalizeAudio && m_sources.folder;
    const QString folder = convert ? m_sources.folder(copy.id) : QString();
    // A pipeline left behind may still write its file: its audio is converted once it
    // has ended, not while it is being written.
    const bool allEnded = late.empty();
    release([this, convert, folder] {
        if (convert)
            m_sources.finalizeAudio(folder);
    });
    m_activeChannels.clear();
    m_levels.clear();
    emit levelsChanged();
    m_turns.show({}, {});
    emit openTurnChanged();
    emit volatileChanged();
    m_status.reset();
    emit statusChanged();
    setPhase(Phase::idle);
    if (m_onFinished)
        m_onFinished(copy.id);
    if (convert && allEnded)
        m_sources.finalizeAudio(folder);
}

void MeetingRecorder::flushVolatileText()
{
    if (!m_meeting)
        return;
    Meeting copy = *m_meeting;
    announce(m_turns.flush(copy, m_clock->elapsed()));
    publish(copy);
}

void MeetingRecorder::abandonStart()
{
    if (!m_pipelines.empty()) {
        m_clock->pause();
        m_pipelines.clear();
        m_meeting.reset();
        emit meetingChanged();
    }
    m_engines.clear();
    setPhase(Phase::idle);
    m_status.reset();
    emit statusChanged();
}

void MeetingRecorder::scheduleTranslation(const QUuid& turn)
{
    m_translation.schedule(turn);
}

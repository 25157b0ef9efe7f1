#pragma once

#include "core/TextLookup.h"
#include "meeting/FakeWallClock.h"
#include "meeting/QueuedOffload.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "platform/AudioCapture.h"
#include "support/fake/FakeMainQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>

// A recorder on fake captures and transcribers, with real channel pipelines writing into a
// temporary folder; the start's slow steps wait in `waiting` until the test runs them.
namespace
{
// How many fake captures of each kind exist and run.
struct CaptureCounts {
    int mics = 0;
    int systems = 0;
    int runningMics = 0;
    int runningSystems = 0;
};

// What the fakes were asked to do, in order, from whichever thread asked.
class StepLog
{
public:
    void add(const QString& step)
    {
        std::lock_guard guard(m_lock);
        m_steps.append(step);
    }
    QStringList steps() const
    {
        std::lock_guard guard(m_lock);
        return m_steps;
    }

private:
    mutable std::mutex m_lock;
    QStringList m_steps;
};

StepLog& stepLog()
{
    static StepLog log;
    return log;
}

class FakeMic : public MicCapture
{
public:
    FakeMic(CaptureCounts& counts, std::optional<QString> error)
        : m_counts(counts)
        , m_error(std::move(error))
    {
        ++m_counts.mics;
    }
    ~FakeMic() override
    {
        stop();
        --m_counts.mics;
    }
    std::optional<QString> start() override
    {
        if (!m_error && !m_running) {
            m_running = true;
            ++m_counts.runningMics;
        }
        return m_error;
    }
    void stop() override
    {
        if (m_running) {
            --m_counts.runningMics;
            stepLog().add(QStringLiteral("mic stop"));
        }
        m_running = false;
    }
    void deliver(int frames, float sample = 0.1f)
    {
        std::vector<float> samples(size_t(frames), sample);
        m_onBuffer(samples.data(), frames, 48000);
    }

private:
    CaptureCounts& m_counts;
    std::optional<QString> m_error;
    bool m_running = false;
};

class FakeSystem : public SystemAudioCapture
{
public:
    FakeSystem(CaptureCounts& counts, std::optional<QString> error, QStringList* programs)
        : m_counts(counts)
        , m_error(std::move(error))
        , m_programs(programs)
    {
        ++m_counts.systems;
    }
    ~FakeSystem() override
    {
        stop();
        --m_counts.systems;
    }
    std::optional<QString> start(const QStringList& programs) override
    {
        *m_programs = programs;
        if (!m_error && !m_running) {
            m_running = true;
            ++m_counts.runningSystems;
        }
        return m_error;
    }
    void stop() override
    {
        if (m_running) {
            --m_counts.runningSystems;
            stepLog().add(QStringLiteral("system stop"));
        }
        m_running = false;
    }
    void endByItself(const QString& reason) { m_onStop(reason); }

private:
    CaptureCounts& m_counts;
    std::optional<QString> m_error;
    bool m_running = false;
    QStringList* m_programs;
};

class FakeTranscriber : public LiveTranscriber
{
public:
    FakeTranscriber(QString description, std::optional<QString> error)
        : m_description(std::move(description))
        , m_error(std::move(error))
    {
    }
    QString engineDescription() const override { return m_description; }
    std::optional<QString> start(PieceHandler onPiece, ErrorHandler onError, StatusHandler) override
    {
        this->onPiece = std::move(onPiece);
        this->onError = std::move(onError);
        return m_error;
    }
    void feed(const vx::AudioBuffer&) override
    {
        if (whileFed)
            whileFed();
    }
    void finish() override
    {
        stepLog().add(QStringLiteral("finish ") + m_description);
        if (whileFinishing)
            whileFinishing();
    }

    PieceHandler onPiece;
    ErrorHandler onError;
    // Set before any audio arrives: run on the pipeline's thread for each buffer, and on
    // the stop's thread when the engine is finished.
    std::function<void()> whileFed;
    std::function<void()> whileFinishing;

private:
    QString m_description;
    std::optional<QString> m_error;
};

class Recorder : public testing::Test
{
protected:
    void SetUp() override
    {
        prefs = std::make_unique<MeetingPrefs>(
            std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat),
            QStringLiteral("en-US"), [] { return QStringList(); });
        prefs->setThemLang(QStringLiteral("fr-FR"));
        clock = std::make_shared<MeetingClock>(wall);
        recorder = std::make_unique<MeetingRecorder>(
            *prefs, clock, [this](const Meeting& m) { saves.push_back(m); }, sources());
    }
    void TearDown() override { recorder.reset(); }

    MeetingRecorder::Sources sources()
    {
        MeetingRecorder::Sources s;
        s.mic = [this] {
            auto mic = std::make_unique<FakeMic>(counts, micError);
            lastMic = mic.get();
            return mic;
        };
        s.system = [this] {
            auto system = std::make_unique<FakeSystem>(counts, systemError, &systemPrograms);
            lastSystem = system.get();
            return system;
        };
        s.transcriber = [this](const QString& locale,
                            const QStringList&) -> std::shared_ptr<LiveTranscriber> {
            if (!transcribable.contains(locale))
                return nullptr;
            auto t = std::make_shared<FakeTranscriber>(
                QStringLiteral("Engine (%1)").arg(locale), transcriberError);
            transcribers[locale] = t;
            return t;
        };
        s.folder = [this](const QUuid& id) {
            ++folders;
            if (!folderIds.contains(id))
                folderIds.append(id);
            const QString path = dir.filePath(id.toString(QUuid::WithoutBraces));
            QDir().mkpath(path);
            return path;
        };
        s.background = queuedOffload(waiting);
        s.finalizeAudio = [this](const QString& folder) { finalized.append(folder); };
        s.translate = [this](const QString& text, QObject*, TurnTranslation::Done done) {
            translations.push_back({text, std::move(done)});
        };
        s.stored = [this](const QUuid& id) -> std::optional<Meeting> {
            for (auto saved = saves.rbegin(); saved != saves.rend(); ++saved)
                if (saved->id == id)
                    return *saved;
            return std::nullopt;
        };
        s.queue = &queue;
        s.micAllowed = [this] { return micAllowed; };
        return s;
    }

    // Lets every waiting step finish, and the GUI thread take up what they hand back.
    void settle()
    {
        for (int round = 0; round < 20; ++round) {
            while (!waiting.empty()) {
                auto work = std::move(waiting.front());
                waiting.pop_front();
                work();
            }
            QCoreApplication::processEvents();
            if (waiting.empty())
                break;
        }
    }
    void recordBoth()
    {
        recorder->start();
        settle();
        ASSERT_EQ(recorder->phase(), MeetingRecorder::Phase::recording);
    }
    // Stops and runs the event loop until the recorder is idle again (the stop waits for
    // threads); the milliseconds that took.
    qint64 stopAndWait()
    {
        QElapsedTimer timer;
        timer.start();
        recorder->stop();
        while (recorder->phase() != MeetingRecorder::Phase::idle && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return timer.elapsed();
    }
    // Meeting time goes on by `seconds`.
    void advance(double seconds) { wall->advance(seconds); }
    void piece(MeetingChannel channel, const QString& text, bool isFinal, double start, double end,
        int segment = 1)
    {
        recorder->handlePiece({text, isFinal, start, end, segment}, channel);
    }
    const Meeting& meeting() { return *recorder->meeting(); }

    QTemporaryDir dir;
    std::shared_ptr<FakeWallClock> wall = std::make_shared<FakeWallClock>();
    std::shared_ptr<MeetingClock> clock;
    std::unique_ptr<MeetingPrefs> prefs;
    std::unique_ptr<MeetingRecorder> recorder;
    std::vector<Meeting> saves;
    CaptureCounts counts;
    std::optional<QString> micError;
    std::optional<QString> systemError;
    std::optional<QString> transcriberError;
    QStringList transcribable{QStringLiteral("en-US"), QStringLiteral("fr-FR")};
    QMap<QString, std::shared_ptr<FakeTranscriber>> transcribers;
    QStringList systemPrograms;
    FakeMic* lastMic = nullptr;
    FakeSystem* lastSystem = nullptr;
    int folders = 0;
    QList<QUuid> folderIds; // the meetings that starts made, in order
    std::deque<std::function<void()>> waiting;
    QStringList finalized; // folders whose audio a stop handed on for conversion
    // Turn translations asked for, in order, each with the way to answer it.
    struct TranslationRequest {
        QString text;
        TurnTranslation::Done answer;
    };
    std::vector<TranslationRequest> translations;
    FakeMainQueue queue;
    bool micAllowed = true; // what the sound server says of the microphone
};
} // namespace

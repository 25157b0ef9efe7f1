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
#include <atomic>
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
        std::lock_guard guard(lock_);
        steps_.append(step);
    }
    QStringList steps() const
    {
        std::lock_guard guard(lock_);
        return steps_;
    }

private:
    mutable std::mutex lock_;
    QStringList steps_;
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
        : counts_(counts)
        , error_(std::move(error))
    {
        ++counts_.mics;
    }
    ~FakeMic() override
    {
        stop();
        --counts_.mics;
    }
    std::optional<QString> start() override
    {
        if (!error_ && !running_) {
            running_ = true;
            ++counts_.runningMics;
        }
        return error_;
    }
    void stop() override
    {
        if (running_) {
            --counts_.runningMics;
            stepLog().add(QStringLiteral("mic stop"));
        }
        running_ = false;
    }
    void endByItself(const QString& reason) { onStop_(reason); }
    void deliver(int frames, float sample = 0.1f)
    {
        std::vector<float> samples(size_t(frames), sample);
        onBuffer_(samples.data(), frames, 48000);
    }

private:
    CaptureCounts& counts_;
    std::optional<QString> error_;
    bool running_ = false;
};

class FakeSystem : public SystemAudioCapture
{
public:
    FakeSystem(CaptureCounts& counts, std::optional<QString> error, QStringList* programs)
        : counts_(counts)
        , error_(std::move(error))
        , programs_(programs)
    {
        ++counts_.systems;
    }
    ~FakeSystem() override
    {
        stop();
        --counts_.systems;
    }
    std::optional<QString> start(const QStringList& programs) override
    {
        *programs_ = programs;
        if (!error_ && !running_) {
            running_ = true;
            ++counts_.runningSystems;
        }
        return error_;
    }
    void stop() override
    {
        if (running_) {
            --counts_.runningSystems;
            stepLog().add(QStringLiteral("system stop"));
        }
        running_ = false;
    }
    void endByItself(const QString& reason) { onStop_(reason); }
    void deliver(int frames, float sample = 0.1f)
    {
        std::vector<float> samples(size_t(frames), sample);
        onBuffer_(samples.data(), frames, 48000);
    }

private:
    CaptureCounts& counts_;
    std::optional<QString> error_;
    bool running_ = false;
    QStringList* programs_;
};

class FakeTranscriber : public LiveTranscriber
{
public:
    FakeTranscriber(QString description, std::optional<QString> error)
        : description_(std::move(description))
        , error_(std::move(error))
    {
    }
    QString engineDescription() const override { return description_; }
    std::optional<QString> start(PieceHandler onPiece, ErrorHandler onError, StatusHandler) override
    {
        this->onPiece = std::move(onPiece);
        this->onError = std::move(onError);
        return error_;
    }
    void feed(const AudioBuffer& buffer) override
    {
        fedFrames += buffer.frames;
        if (whileFed)
            whileFed();
    }
    void finish() override
    {
        stepLog().add(QStringLiteral("finish ") + description_);
        if (whileFinishing)
            whileFinishing();
    }

    PieceHandler onPiece;
    ErrorHandler onError;
    // Set before any audio arrives: run on the pipeline's thread for each buffer, and on
    // the stop's thread when the engine is finished.
    std::function<void()> whileFed;
    std::function<void()> whileFinishing;
    std::atomic<int64_t> fedFrames{0};

private:
    QString description_;
    std::optional<QString> error_;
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
        s.discard = [this](const QUuid& id) {
            discarded.append(id);
            QDir(dir.filePath(id.toString(QUuid::WithoutBraces))).removeRecursively();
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
        // The first sound arrives as the recording begins: its time runs from here.
        clock->startIfWaiting();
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
    QList<QUuid> discarded; // the meetings whose folders were given up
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

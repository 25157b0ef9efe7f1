#include "core/JsonFields.h"
#include "meeting/RecorderFixture.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/recorder/MeetingAudioFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <condition_variable>
#include <fstream>
#include <mutex>

// The meeting calls the GUI thread makes while what they depend on is slow or silent (a
// sound server that takes the connection and never answers, a disk that is slow to write
// and to remove) each return to the event loop within a frame; the slow part happens on a
// worker.
namespace
{
constexpr qint64 frameMs = 16;
// How long a silent sound server holds a caller that waits for it: far beyond any frame,
// short enough that a call that waits still lets the test end.
constexpr int silenceMs = 3000;

// Holds whoever waits on it until released, or at most the given time.
class Gate
{
public:
    void hold(int ms)
    {
        std::unique_lock lock(mutex_);
        open_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return released_; });
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        open_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable open_;
    bool released_ = false;
};

// A microphone behind a sound server that accepted the connection and then fell silent.
class SilentServerMic : public MicCapture
{
public:
    explicit SilentServerMic(std::shared_ptr<Gate> gate)
        : gate_(std::move(gate))
    {
    }
    std::optional<QString> start() override
    {
        gate_->hold(silenceMs);
        return QStringLiteral("no sound server: Timeout");
    }
    void stop() override { }

private:
    std::shared_ptr<Gate> gate_;
};

// Nanoseconds the calling thread has waited, ready to run, for a core: on a busy machine a
// call may wait for one long after it could have returned, which says nothing of the call.
// 0 where the kernel does not tell.
qint64 runQueueWaitNs()
{
    std::ifstream stat("/proc/thread-self/schedstat");
    qint64 running = 0, waiting = 0;
    stat >> running >> waiting;
    return stat ? waiting : 0;
}

// A meeting with this many turns, for saves that keep the writer busy.
Meeting largeMeeting(int turns)
{
    Meeting m;
    m.title = QStringLiteral("long");
    for (int i = 0; i < turns; ++i) {
        MeetingTurn t;
        t.speakerID = QUuid::createUuid();
        t.start = i;
        t.end = i + 1;
        t.text = QStringLiteral("turn %1 of a meeting that went on for a long time").arg(i);
        m.turns.append(t);
    }
    return m;
}

void writeMeeting(const QString& root, const Meeting& meeting)
{
    const QString folder = root + u'/' + JsonFields::uuidText(meeting.id);
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/meeting.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*meeting.encode());
}
// A suite of its own: the fixture is file-local, and another file's tests share its name.
using RecorderCalls = Recorder;
} // namespace

TEST_F(RecorderCalls, meetingCallsReturnToTheEventLoopWithinAFrame)
{
    struct Row {
        const char* name;
        // Sets up the slow other side; returns the call the GUI thread makes.
        std::function<std::function<void()>()> prepare;
        // Checks that the work was done after all, off the GUI thread.
        std::function<bool()> done;
    };
    auto gate = std::make_shared<Gate>();
    std::unique_ptr<MeetingStore> store;
    const QString root = dir.filePath(QStringLiteral("meetings"));
    QUuid deleted;

    const QList<Row> rows = {
        {"startWithASoundServerThatDoesNotAnswer",
            [&] {
                prefs->setUseSystem(false);
                MeetingRecorder::Sources s = sources();
                s.mic = [gate] { return std::make_unique<SilentServerMic>(gate); };
                s.background = Offloads::ownThread();
                recorder = std::make_unique<MeetingRecorder>(
                    *prefs, clock, [](const Meeting&) {}, std::move(s));
                return [&] { recorder->start(); };
            },
            [&] {
                gate->release();
                // The start learns of the failure, shows it and gives up.
                return waitUntil(
                    [&] { return recorder->phase() == MeetingRecorder::Phase::idle; }, 10000);
            }},
        {"libraryOfThreeHundredMeetingsLoads",
            [&] {
                for (int i = 0; i < 300; ++i) {
                    Meeting m;
                    m.title = QString::number(i);
                    writeMeeting(root, m);
                }
                store = std::make_unique<MeetingStore>(
                    root, nullptr, MeetingStore::Loading::inBackground);
                QSignalSpy loaded(store.get(), &MeetingStore::loaded);
                EXPECT_TRUE(loaded.wait(10000));
                // What the program does with a library once it has loaded.
                return [&] { MeetingAudioFiles::recoverLeftOvers(*store); };
            },
            [&] { return store->meetings().size() == 300; }},
        {"deleteWhileTheDiskIsSlow",
            [&] {
                // The disk is slow: the writer is still busy with earlier saves of another
                // meeting, and the folder to remove holds many files.
                Meeting gone;
                deleted = gone.id;
                writeMeeting(root, gone);
                const QString folder = root + u'/' + JsonFields::uuidText(gone.id);
                for (int i = 0; i < 2000; ++i) {
                    QFile piece(folder + QStringLiteral("/piece%1").arg(i));
                    EXPECT_TRUE(piece.open(QIODevice::WriteOnly));
                }
                store = std::make_unique<MeetingStore>(root);
                Meeting busy = largeMeeting(4000);
                for (int i = 0; i < 10; ++i) {
                    busy.title = QString::number(i);
                    store->save(busy);
                }
                return [&] { EXPECT_TRUE(store->deleteMeeting(deleted)); };
            },
            [&] {
                return waitUntil(
                    [&] { return !QFileInfo::exists(root + u'/' + JsonFields::uuidText(deleted)); },
                    20000);
            }},
    };
    // The interface texts are read once, when the program starts, not within a call.
    L("Đang chuẩn bị…");
    for (const Row& row : rows) {
        const std::function<void()> call = row.prepare();
        QElapsedTimer took;
        const qint64 waitedBefore = runQueueWaitNs();
        took.start();
        call();
        // The time the call ran or waited on something, without the time it waited for a
        // core.
        const qint64 onTheClock = took.nsecsElapsed();
        const qint64 ms = (onTheClock - (runQueueWaitNs() - waitedBefore)) / 1000000;
        EXPECT_LE(ms, frameMs) << row.name << " held the GUI thread for " << ms << " ms ("
                               << onTheClock / 1000000 << " ms on the clock)";
        EXPECT_TRUE(row.done()) << row.name;
        if (recorder)
            recorder->stop();
        store.reset();
    }
}

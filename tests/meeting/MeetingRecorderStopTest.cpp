#include "core/TextLookup.h"
#include "meeting/RecorderFixture.h"
#include "meeting/recorder/MeetingAudioFiles.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "support/SmallFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace
{
using P = MeetingRecorder::Phase;

class RecorderStop : public Recorder
{
protected:
    void SetUp() override
    {
        Recorder::SetUp();
        recorder->setOnFinished([this](const QUuid& id) {
            finishedIds.append(id);
            phaseAtFinish = recorder->phase();
        });
    }

    std::shared_ptr<FakeTranscriber> transcriber(const char* locale)
    {
        return transcribers.value(QString::fromLatin1(locale));
    }

    QList<QUuid> finishedIds;
    std::optional<P> phaseAtFinish;
};

QStringList texts(const Meeting& meeting)
{
    QStringList list;
    for (const MeetingTurn& turn : meeting.turns)
        list << turn.text;
    return list;
}
} // namespace

TEST_F(RecorderStop, worksThroughItsStepsThenSavesOnceAndGoesIdle)
{
    const QStringList before = stepLog().steps();
    recordBoth();
    advance(3);
    lastMic->deliver(4800); // only the microphone has audio
    // The other side's engine hands over its last words while it is finished; its
    // unfinished text of a later segment belongs after them.
    piece(MeetingChannel::them, "tail", false, 1.5, 2, 2);
    auto them = transcriber("fr-FR");
    // Finishing takes a while, which is no part of the meeting: its sound ended before.
    them->whileFinishing = [this, them] {
        advance(2);
        them->onPiece({"head", true, 1, 1.5, 1});
    };

    recorder->stop();
    EXPECT_EQ(recorder->phase(), P::stopping);
    recorder->stop(); // a second stop changes nothing
    stopAndWait();

    ASSERT_EQ(recorder->phase(), P::idle);
    EXPECT_EQ(stepLog().steps().mid(before.size()),
        (QStringList{"mic stop", "system stop", "finish Engine (en-US)", "finish Engine (fr-FR)"}));
    ASSERT_EQ(saves.size(), 2u); // the start's and the stop's
    const Meeting& saved = saves.back();
    EXPECT_EQ(texts(saved), QStringList{"head tail"});
    EXPECT_DOUBLE_EQ(saved.duration, 3);
    EXPECT_TRUE(saved.audioOffsets.contains("me"));
    EXPECT_FALSE(saved.audioOffsets.contains("them"));
    EXPECT_EQ(meeting(), saved);

    EXPECT_EQ(finishedIds, QList<QUuid>{saved.id});
    EXPECT_EQ(phaseAtFinish, P::idle);
    EXPECT_FALSE(recorder->tickerRunning());
    EXPECT_FALSE(clock->isRunning());
    EXPECT_TRUE(recorder->volatilePieces().isEmpty());
    EXPECT_TRUE(recorder->openTurn().isEmpty());
    EXPECT_TRUE(recorder->activeChannels().isEmpty());
    EXPECT_TRUE(recorder->levels().isEmpty());
    EXPECT_EQ(counts.runningMics + counts.runningSystems, 0);
    const QString folder = dir.filePath(saved.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(finalized, QStringList{folder});
    // The file was closed before the conversion was asked for: its header is complete.
    EXPECT_GT(QFileInfo(folder + "/me.caf").size(), 4096);

    recorder->stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(finishedIds.size(), 1);
    EXPECT_EQ(saves.size(), 2u);
}

TEST_F(RecorderStop, unfinishedTextBecomesTurnText)
{
    struct Piece {
        MeetingChannel channel;
        const char* text;
        bool isFinal;
        double start;
        double end;
        int segment;
    };
    struct Case {
        const char* name;
        QList<Piece> pieces;
        QStringList texts;
        // Start and end of the last turn.
        double start;
        double end;
    };
    const auto me = MeetingChannel::me;
    const auto them = MeetingChannel::them;
    const QList<Case> cases = {
        {"latinJoinsTheOpenLastTurnWithABlank",
            {{them, "hello", true, 1, 2, 1}, {them, "world", false, 2, 3, 2}}, {"hello world"}, 1,
            3},
        {"cjkJoinsWithoutABlank", {{them, "你好", true, 1, 2, 1}, {them, "世界", false, 2, 2.5, 2}},
            {"你好世界"}, 1, 2.5},
        {"anOpenTurnThatIsNotLastGetsANewTurnAtTheLastEnd",
            {{them, "one", true, 1, 2, 1}, {them, "three", false, 2.2, 2.5, 2},
                {me, "two", true, 3, 4, 1}},
            {"one", "two", "three"}, 4, 4},
        {"aTurnLeftWithoutTextIsRemoved",
            {{them, "kept", true, 1, 2, 1}, {me, "gone", false, 2, 3, 1}, {me, "", false, 2, 3, 1}},
            {"kept"}, 1, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        prefs->setEchoCancel(false); // the microphone's words here are its own
        recordBoth();
        advance(6);
        for (const Piece& p : c.pieces)
            piece(p.channel, QString::fromUtf8(p.text), p.isFinal, p.start, p.end, p.segment);
        stopAndWait();
        ASSERT_EQ(recorder->phase(), P::idle) << c.name;
        EXPECT_EQ(texts(saves.back()), c.texts) << c.name;
        EXPECT_DOUBLE_EQ(saves.back().turns.constLast().start, c.start) << c.name;
        EXPECT_DOUBLE_EQ(saves.back().turns.constLast().end, c.end) << c.name;
        recorder.reset();
        saves.clear();
    }
}

TEST_F(RecorderStop, whilePausedTheDurationIsThePausedTime)
{
    recordBoth();
    advance(4);
    recorder->togglePause();
    advance(30);
    stopAndWait();
    EXPECT_DOUBLE_EQ(saves.back().duration, 4);
}

TEST_F(RecorderStop, whileStartingItAbandonsTheStartWithoutFinishing)
{
    recorder->start();
    recorder->stop();
    EXPECT_EQ(recorder->phase(), P::idle);
    EXPECT_FALSE(recorder->status());
    settle();
    EXPECT_TRUE(saves.empty());
    EXPECT_TRUE(finishedIds.isEmpty());
}

TEST_F(RecorderStop, theDemoEndsWithoutWritingAnything)
{
    recorder->loadDemo();
    stopAndWait();
    EXPECT_EQ(recorder->phase(), P::idle);
    EXPECT_TRUE(saves.empty());
    EXPECT_TRUE(finalized.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_EQ(finishedIds.size(), 1);
    EXPECT_EQ(finishedIds[0], meeting().id);
    EXPECT_EQ(meeting().turns.constLast().text,
        "Ok vậy chốt thứ Hai tuần sau. Lan gửi bản nháp video trước thứ Sáu nhé, còn ảnh chụp "
        "màn hình thì");
}

// A pipeline stuck in its engine and an engine that never finishes cost the stop its
// bounds, not the meeting.
TEST_F(RecorderStop, hungWorkersAreLeftBehindAndTheMeetingIsSaved)
{
    const int bound = 300;
    recorder->setStopTimeouts({bound, bound, bound, bound});
    recordBoth();
    advance(2);
    piece(MeetingChannel::me, "said before", true, 0.5, 1, 1);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto me = transcriber("en-US");
    auto them = transcriber("fr-FR");
    me->whileFed = [released] { released.wait(); };
    them->whileFinishing = [released] { released.wait(); };
    lastMic->deliver(4800); // the microphone's pipeline now hangs in its engine

    const qint64 took = stopAndWait();
    EXPECT_EQ(recorder->phase(), P::idle);
    // Drain and close of the hung pipeline, and the engine's finish, each ran out once.
    EXPECT_GE(took, 3 * bound);
    EXPECT_LT(took, 4 * bound + 2000);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(texts(saves.back()), QStringList{"said before"});
    EXPECT_EQ(finishedIds.size(), 1);
    // Its file may still be written: no conversion yet.
    EXPECT_TRUE(finalized.isEmpty());

    // Let the workers go; the left-behind pipeline ends on a thread of its own, and once it
    // has ended, the meeting's audio is converted. Each wait has a bound of its own, as
    // long as the stop's own wait: a starved worker is slow, not lost.
    release.set_value();
    EXPECT_TRUE(waitUntil([this] { return !finalized.isEmpty(); }, 20000));
    EXPECT_EQ(finalized, QStringList{dir.filePath(saves.back().id.toString(QUuid::WithoutBraces))});
    // Held here and by the fixture, and by nothing else once the workers have ended: the
    // engine's own finish lets go of it last, on its thread.
    EXPECT_TRUE(waitUntil([&] { return me.use_count() == 2 && them.use_count() == 2; }, 20000))
        << "engines still held: " << me.use_count() - 2 << ", " << them.use_count() - 2;
}

// A recorder whose meetings' folders are on a small disk, full by the time two seconds of
// the microphone come, stopped then, with `closeMs` for each channel's file to close; and
// waited for until idle unless `untilIdle` is false. The stopped meeting's folder; empty
// when the disk could not be mounted.
class RecorderStopOnAFullDisk : public RecorderStop
{
protected:
    void TearDown() override
    {
        recorder.reset();
        if (mounted)
            unmountSmallFolder(meetings);
    }

    QString stopOnAFullDisk(int closeMs = 300, bool untilIdle = true)
    {
        // Mounted before any of the recorder's threads starts, so that they all see it.
        if (const std::optional<QString> why = mountSmallFolderOfKilobytes(meetings, 512)) {
            skipped = *why;
            return {};
        }
        mounted = true;
        MeetingRecorder::Sources s = sources();
        s.folder = [this](const QUuid& id) {
            const QString path = meetings + u'/' + id.toString(QUuid::WithoutBraces);
            QDir().mkpath(path);
            return path;
        };
        recorder = std::make_unique<MeetingRecorder>(
            *prefs, clock, [this](const Meeting& m) { saves.push_back(m); }, s);
        const int bound = 300;
        recorder->setStopTimeouts({bound, bound, bound, closeMs});
        recorder->start();
        settle();
        EXPECT_TRUE(fill(meetings + "/filler"));
        // Delivered at one time of the meeting clock, so that the channel places them back
        // to back however late its thread takes them up.
        advance(2);
        for (int i = 0; i < 20; ++i)
            lastMic->deliver(4800, 0.3f);
        if (!untilIdle) {
            recorder->stop();
            return meetings + u'/' + saves.back().id.toString(QUuid::WithoutBraces);
        }
        stopAndWait();
        EXPECT_EQ(recorder->phase(), P::idle);
        return saves.empty() ? QString()
                             : meetings + u'/' + saves.back().id.toString(QUuid::WithoutBraces);
    }

    const QString meetings = dir.filePath("meetings");
    bool mounted = false;
    QString skipped;
};

// Stopped while its disk is full: the sound the channel held outlives the stop, is written
// once there is room, and the meeting's audio is converted then, as after any stop. Nothing
// is told lost and no empty file is left.
TEST_F(RecorderStopOnAFullDisk, theHeldSoundIsWrittenOnceThereIsRoom)
{
    const QString folder = stopOnAFullDisk();
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
    ASSERT_FALSE(folder.isEmpty());
    // Not converted while the channel still waits for room, and not whole on the disk.
    EXPECT_TRUE(finalized.isEmpty());
    const QUuid id = saves.back().id;
    QList<bool> pending;
    QObject::connect(recorder.get(), &MeetingRecorder::soundPendingChanged,
        [&pending, id](const QUuid& meeting, bool now) {
            if (meeting == id)
                pending.append(now);
        });
    ASSERT_TRUE(waitUntil([&] { return recorder->soundPending(id); }, 5000));
    // Said while the disk has no room, and no more once the held sound is written.
    const QString unwritable = L("Không lưu được cuộc họp vào ổ đĩa (đầy hoặc không ghi được) — "
                                 "vẫn ghi tiếp và lưu lại khi ổ đĩa cho phép.");
    EXPECT_TRUE(recorder->problems().contains(unwritable));

    ASSERT_TRUE(QFile::remove(meetings + "/filler"));
    ASSERT_TRUE(waitUntil([this] { return !finalized.isEmpty(); }, 20000));
    EXPECT_FALSE(recorder->soundPending(id));
    EXPECT_FALSE(recorder->problems().contains(unwritable));
    EXPECT_EQ(pending.value(pending.size() - 1, true), false);
    EXPECT_EQ(finalized, QStringList{folder});
    MeetingAudioFiles::finalize(folder);
    EXPECT_TRUE(QFile::exists(folder + "/me.m4a"));
    EXPECT_FALSE(QFile::exists(folder + "/me.caf"));
    EXPECT_NEAR(MeetingAudioFiles::recordedLength(folder), 2.0, 0.25);
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        EXPECT_GT(file.size(), 0) << file.fileName().toStdString();
    EXPECT_TRUE(saves.back().soundGaps.isEmpty());
    EXPECT_TRUE(recorder->problems().filter("No sound").isEmpty());
}

// The program quits before the disk has room: the held sound is given up, and the stored
// meeting names the stretch it covered.
TEST_F(RecorderStopOnAFullDisk, aQuitBeforeThereIsRoomTellsTheStoredMeeting)
{
    const QString folder = stopOnAFullDisk();
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
    ASSERT_FALSE(folder.isEmpty());
    const QUuid id = saves.back().id;
    const double offset = saves.back().audioOffsets.value("me", -1);
    ASSERT_GE(offset, 0);
    EXPECT_TRUE(saves.back().soundGaps.isEmpty());

    recorder.reset();
    ASSERT_EQ(saves.back().id, id);
    ASSERT_EQ(saves.back().soundGaps.size(), 1);
    const MeetingSoundGap& gap = saves.back().soundGaps.front();
    EXPECT_EQ(gap.channel, MeetingChannel::me);
    EXPECT_NEAR(gap.from, offset, 0.05);
    EXPECT_NEAR(gap.to, offset + 2.0, 0.05);
    EXPECT_FALSE(QFile::exists(folder + "/me.caf"));
}

// The program quits while the stop still waits for a channel's file to take the sound it
// held: the quit lets the sound go rather than wait for room, and the stored meeting names
// the stretch it covered.
TEST_F(RecorderStopOnAFullDisk, aQuitWhileTheStopWaitsForRoomLetsTheSoundGo)
{
    const qsizetype before = stepLog().steps().size();
    const QString folder = stopOnAFullDisk(120000, false);
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
    // After the last engine has finished, the meeting clock stands once every channel has
    // said its last words, just before the files are closed.
    ASSERT_TRUE(waitUntil(
        [this, before] {
            return stepLog().steps().mid(before).contains("finish Engine (fr-FR)")
                && !clock->isRunning();
        },
        20000));
    ASSERT_EQ(recorder->phase(), P::stopping);
    const QUuid id = saves.back().id;

    // Should the quit wait for room, room is made after a long while, so that the test
    // fails rather than hangs.
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    bool madeRoom = false;
    std::thread room([&] {
        std::unique_lock guard(lock);
        if (!wake.wait_for(guard, std::chrono::seconds(30), [&] { return ended; })) {
            madeRoom = true;
            QFile::remove(meetings + "/filler");
        }
    });
    recorder.reset();
    {
        std::lock_guard guard(lock);
        ended = true;
    }
    wake.notify_all();
    room.join();
    EXPECT_FALSE(madeRoom) << "the quit waited for the disk to have room";

    ASSERT_EQ(saves.back().id, id);
    ASSERT_EQ(saves.back().soundGaps.size(), 1);
    const MeetingSoundGap& gap = saves.back().soundGaps.front();
    EXPECT_EQ(gap.channel, MeetingChannel::me);
    EXPECT_NEAR(gap.to - gap.from, 2.0, 0.05);
    EXPECT_FALSE(QFile::exists(folder + "/me.caf"));
}

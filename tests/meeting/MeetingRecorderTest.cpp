#include "meeting/recorder/MeetingRecorder.h"

#include "media/SoundFile.h"
#include "meeting/RecorderFixture.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <atomic>
#include <future>
#include <thread>

TEST_F(Recorder, startRecordsBothChannelsAndSavesAtOnce)
{
    recorder->start();
    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::starting);
    EXPECT_EQ(recorder->status(), L("Đang chuẩn bị…"));
    settle();

    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::recording);
    EXPECT_EQ(recorder->activeChannels(),
        (QSet<MeetingChannel>{MeetingChannel::me, MeetingChannel::them}));
    EXPECT_FALSE(recorder->status());
    EXPECT_TRUE(recorder->problems().isEmpty());
    EXPECT_TRUE(recorder->tickerRunning());
    EXPECT_EQ(counts.runningMics, 1);
    EXPECT_EQ(counts.runningSystems, 1);
    ASSERT_TRUE(recorder->meeting());
    EXPECT_EQ(meeting().engine, "Engine (en-US) · Engine (fr-FR)");
    EXPECT_EQ(meeting().speakers.size(), 2);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].id, meeting().id);
    EXPECT_TRUE(systemPrograms.isEmpty()); // no meeting application chosen: everything
}

TEST_F(Recorder, startOutcomes)
{
    struct Case {
        const char* name;
        bool useMic;
        bool useSystem;
        std::optional<QString> micError;
        std::optional<QString> systemError;
        QStringList transcribable;
        MeetingRecorder::Phase phase;
        QSet<MeetingChannel> active;
        QStringList problems;
    };
    using P = MeetingRecorder::Phase;
    // The sound server's own text never reaches the problem line, only its meaning.
    const QString down = QStringLiteral("no sound server: Connection refused");
    const QString why = L("máy chủ âm thanh không chạy");
    const QList<Case> cases = {
        {"noSource", false, false, {}, {}, {"en-US", "fr-FR"}, P::idle, {},
            {L("Hãy bật ít nhất một nguồn âm thanh.")}},
        {"micFails", true, true, down, {}, {"en-US", "fr-FR"}, P::recording, {MeetingChannel::them},
            {L("Không mở được micro: %@", why)}},
        {"systemFails", true, true, {}, down, {"en-US", "fr-FR"}, P::recording,
            {MeetingChannel::me}, {L("Không nghe được âm thanh máy: %@", why)}},
        {"bothFail", true, true, down, down, {"en-US", "fr-FR"}, P::idle, {},
            {L("Không mở được micro: %@", why), L("Không nghe được âm thanh máy: %@", why)}},
        {"noEngineForOthers", true, true, {}, {}, {"en-US"}, P::recording,
            {MeetingChannel::me, MeetingChannel::them},
            {L("Máy tính này chưa nghe được %@ — vẫn ghi âm, nhưng không có chữ.", "Français")}},
        {"micOnly", true, false, {}, {}, {"en-US", "fr-FR"}, P::recording, {MeetingChannel::me},
            {}},
    };
    for (const Case& c : cases) {
        SetUp();
        prefs->setUseMic(c.useMic);
        prefs->setUseSystem(c.useSystem);
        micError = c.micError;
        systemError = c.systemError;
        transcribable = c.transcribable;
        recorder->start();
        settle();
        EXPECT_EQ(recorder->phase(), c.phase) << c.name;
        EXPECT_EQ(recorder->activeChannels(), c.active) << c.name;
        EXPECT_EQ(recorder->problems(), c.problems) << c.name;
        EXPECT_FALSE(recorder->status()) << c.name;
        // Saved exactly when it records; a failed start leaves no meeting behind.
        EXPECT_EQ(saves.size(), c.phase == P::recording ? 1u : 0u) << c.name;
        EXPECT_EQ(recorder->meeting().has_value(), c.phase == P::recording) << c.name;
        if (c.name == std::string("noSource")) {
            EXPECT_EQ(folders, 0);
        }
        // A start that records nothing gives its folder up; one that records keeps it.
        EXPECT_EQ(
            discarded, c.phase == P::recording || folderIds.isEmpty() ? QList<QUuid>() : folderIds)
            << c.name;
        folderIds.clear();
        discarded.clear();
        recorder.reset();
        saves.clear();
        EXPECT_EQ(counts.runningMics + counts.runningSystems, 0) << c.name;
    }
}

TEST_F(Recorder, aTranscriberThatFailsLeavesTheChannelWithoutText)
{
    transcriberError = QStringLiteral("no model");
    recordBoth();
    EXPECT_TRUE(recorder->engines().isEmpty());
    EXPECT_EQ(meeting().engine, "");
    EXPECT_EQ(recorder->problems(),
        (QStringList{L("Không nghe được %@: %@", L("giọng bạn"), "no model"),
            L("Không nghe được %@: %@", L("người khác"), "no model")}));
}

// Both channels in one language no engine hears: the problem is told once, not twice.
TEST_F(Recorder, theSameProblemOfBothChannelsIsToldOnce)
{
    prefs->setMeLang(QStringLiteral("fr-FR"));
    prefs->setThemLang(QStringLiteral("fr-FR"));
    transcribable = {QStringLiteral("en-US")};
    recordBoth();
    EXPECT_EQ(recorder->problems(),
        QStringList{
            L("Máy tính này chưa nghe được %@ — vẫn ghi âm, nhưng không có chữ.", "Français")});
}

// A default speech language this computer cannot hear (no desktop language gives
// Vietnamese) falls back to English and says so; a language the user chose stays.
TEST_F(Recorder, anUnservedDefaultLanguageFallsBackToEnglish)
{
    struct Case {
        const char* name;
        std::optional<QString> chosenForMe;
        QString meLocale;
        QString themLocale;
        QStringList engines;
        QStringList problems;
    };
    const QString fallback = L("Máy tính này chưa nghe được %@ — ghi chữ bằng %@.",
        QStringLiteral("Tiếng Việt"), QStringLiteral("English (US)"));
    const QList<Case> cases = {
        {"neitherChosen", std::nullopt, "en-US", "en-US", {"Engine (en-US)", "Engine (en-US)"},
            {fallback}},
        {"mineChosen", QStringLiteral("vi-VN"), "vi-VN", "en-US", {"Engine (en-US)"},
            {L("Máy tính này chưa nghe được %@ — vẫn ghi âm, nhưng không có chữ.",
                 QStringLiteral("Tiếng Việt")),
                fallback}},
    };
    for (const Case& c : cases) {
        recorder.reset();
        prefs = std::make_unique<MeetingPrefs>(
            std::make_unique<QSettings>(
                dir.filePath(QStringLiteral("%1.ini").arg(c.name)), QSettings::IniFormat),
            QStringLiteral("vi-VN"), [] { return QStringList(); });
        if (c.chosenForMe)
            prefs->setMeLang(*c.chosenForMe);
        recorder = std::make_unique<MeetingRecorder>(
            *prefs, clock, [this](const Meeting& m) { saves.push_back(m); }, sources());
        transcribable = {QStringLiteral("en-US")};
        recorder->start();
        settle();
        ASSERT_EQ(recorder->phase(), MeetingRecorder::Phase::recording) << c.name;
        EXPECT_EQ(meeting().meLocale, c.meLocale) << c.name;
        EXPECT_EQ(meeting().themLocale, c.themLocale) << c.name;
        EXPECT_EQ(QStringList(recorder->engines().values()), c.engines) << c.name;
        EXPECT_EQ(recorder->problems(), c.problems) << c.name;
        // The settings keep what they said: the fallback is for this recording.
        EXPECT_EQ(prefs->meLang(), c.chosenForMe.value_or("vi-VN")) << c.name;
    }
}

// A meeting that cannot be written says so, once, while it records on: when the store
// cannot write its document, and when a channel's file cannot be made; and says so no
// more once the disk takes them again.
TEST_F(Recorder, aMeetingThatCannotBeWrittenSaysSoWhileItRecords)
{
    const QString problem = L("Không lưu được cuộc họp vào ổ đĩa (đầy hoặc không ghi được) — "
                              "vẫn ghi tiếp và lưu lại khi ổ đĩa cho phép.");
    struct Case {
        const char* name;
        std::function<void()> refuse;
        std::function<void()> allow;
    };
    const QList<Case> cases = {
        {"documentNotWritten",
            [&] {
                recorder->saveFailed(QUuid::createUuid()); // another meeting's: not this one's
                EXPECT_TRUE(recorder->problems().isEmpty());
                recorder->saveFailed(meeting().id);
                recorder->saveFailed(meeting().id);
            },
            [&] {
                recorder->saveWritten(QUuid::createUuid());
                EXPECT_FALSE(recorder->problems().isEmpty());
                recorder->saveWritten(meeting().id);
            }},
        {"channelFileNotMade",
            [&] {
                // The folder is gone before the first sound arrives.
                ASSERT_TRUE(QDir(dir.filePath(meeting().id.toString(QUuid::WithoutBraces)))
                                .removeRecursively());
                advance(1);
                lastMic->deliver(4800);
                lastMic->deliver(4800);
            },
            [&] {
                ASSERT_TRUE(
                    QDir().mkpath(dir.filePath(meeting().id.toString(QUuid::WithoutBraces))));
                advance(0.2);
                lastMic->deliver(4800);
            }},
    };
    for (const Case& c : cases) {
        SetUp();
        recordBoth();
        c.refuse();
        EXPECT_TRUE(waitUntil([&] { return !recorder->problems().isEmpty(); })) << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder->problems(), QStringList{problem}) << c.name;
        EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::recording) << c.name;
        c.allow();
        EXPECT_TRUE(waitUntil([&] { return recorder->problems().isEmpty(); })) << c.name;
        EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::recording) << c.name;
        recorder.reset();
    }
}

// A stop during one of the start's waits ends it there, and nothing of it lives on.
TEST_F(Recorder, stopDuringTheStartAbandonsIt)
{
    // While the models load and the captures start.
    recorder->start();
    ASSERT_EQ(waiting.size(), 4u);
    EXPECT_EQ(counts.runningMics, 0);
    recorder->stop();
    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::idle);
    settle();
    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::idle);
    EXPECT_EQ(counts.mics + counts.systems, 0);

    // While the system capture starts: the microphone already runs.
    recorder->start();
    while (counts.runningMics == 0) {
        ASSERT_FALSE(waiting.empty());
        auto work = std::move(waiting.front());
        waiting.pop_front();
        work();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(counts.runningMics, 1);
    recorder->stop();
    settle();
    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::idle);
    EXPECT_FALSE(recorder->meeting());
    EXPECT_FALSE(recorder->tickerRunning());
    EXPECT_EQ(counts.mics + counts.systems, 0);
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(discarded, folderIds); // neither start kept a folder
}

// The sound is recorded from the start and handed to the engines while their models
// load, instead of being lost until they are ready.
TEST_F(Recorder, soundIsKeptAndFedWhileTheModelsLoad)
{
    recorder->start();
    ASSERT_EQ(recorder->phase(), MeetingRecorder::Phase::starting);
    ASSERT_TRUE(lastMic);
    // 00:00 until the first sound.
    EXPECT_FALSE(clock->isRunning());
    auto me = transcribers.value("en-US");
    ASSERT_TRUE(me);
    EXPECT_FALSE(me->onPiece); // its model has not loaded yet
    // The pipeline's thread is still inside the call after it has woken this one, and may
    // call again later: what it touches must not live on this test's stack.
    auto fed = std::make_shared<std::promise<void>>();
    auto once = std::make_shared<std::atomic_flag>();
    std::future<void> fedOnce = fed->get_future();
    me->whileFed = [fed, once] {
        if (!once->test_and_set())
            fed->set_value();
    };
    lastMic->deliver(4800);
    ASSERT_EQ(fedOnce.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(clock->isRunning());

    settle();
    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::recording);
    EXPECT_TRUE(me->onPiece); // started after the sound arrived
    EXPECT_EQ(meeting().engine, "Engine (en-US) · Engine (fr-FR)");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].engine, "Engine (en-US) · Engine (fr-FR)");
}

TEST_F(Recorder, startStopStartWithinOneWaitKeepsOneCaptureSet)
{
    recorder->start();
    recorder->stop();
    recorder->start();
    EXPECT_EQ(waiting.size(), 8u); // both starts wait for two models and two captures
    settle();
    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::recording);
    // The start after the stop is the one that records.
    ASSERT_EQ(folderIds.size(), 2);
    EXPECT_EQ(meeting().id, folderIds[1]);
    EXPECT_EQ(saves.at(0).id, folderIds[1]);
    EXPECT_EQ(counts.mics, 1);
    EXPECT_EQ(counts.systems, 1);
    EXPECT_EQ(saves.size(), 1u);
}

namespace
{
QString noSoundFromMic()
{
    return L("Chưa nghe thấy tiếng từ micro — hãy kiểm tra micro đã được cắm, bật và chọn làm "
             "đầu vào.");
}

QString noSystemSound()
{
    return L("Chưa nghe thấy âm thanh máy — hãy kiểm tra máy đang phát tiếng qua đầu ra mặc "
             "định.");
}
} // namespace

// A slow step of the start that never answers (a model load or a sound server that hangs)
// is left out once the start's bound has passed: the recording goes on with the rest and
// names what is missing, or goes back to idle with the reasons when nothing records; the
// step's answer after all changes nothing.
TEST_F(Recorder, aStartStepThatNeverAnswersIsLeftOutAtTheBound)
{
    using P = MeetingRecorder::Phase;
    const QString lateModel = L("Không tải được mô hình nhận dạng giọng nói");
    const QString noServer = L("máy chủ âm thanh không chạy");
    struct Case {
        const char* name;
        size_t hung; // the waiting step that hangs: the two models, the microphone, the system
        std::optional<QString> micError;
        P phase;
        QSet<MeetingChannel> active;
        QStringList engines;
        QStringList problems;
    };
    const QList<Case> cases = {
        {"myModel", 0, {}, P::recording, {MeetingChannel::me, MeetingChannel::them},
            {"Engine (fr-FR)"}, {L("Không nghe được %@: %@", L("giọng bạn"), lateModel)}},
        {"theirModel", 1, {}, P::recording, {MeetingChannel::me, MeetingChannel::them},
            {"Engine (en-US)"}, {L("Không nghe được %@: %@", L("người khác"), lateModel)}},
        {"microphone", 2, {}, P::recording, {MeetingChannel::them},
            {"Engine (en-US)", "Engine (fr-FR)"}, {L("Không mở được micro: %@", noServer)}},
        {"systemCapture", 3, {}, P::recording, {MeetingChannel::me},
            {"Engine (en-US)", "Engine (fr-FR)"},
            {L("Không nghe được âm thanh máy: %@", noServer)}},
        {"systemCaptureWithoutMic", 3, QStringLiteral("no input device"), P::idle, {}, {},
            {L("Không mở được micro: %@", L("không có thiết bị thu âm")),
                L("Không nghe được âm thanh máy: %@", noServer)}},
    };
    // No sound comes in this test: what the captures that run say of it is another test's.
    const auto problems = [this] {
        QStringList told = recorder->problems();
        told.removeIf([](const QString& line) {
            return line == noSoundFromMic() || line == noSystemSound();
        });
        return told;
    };
    for (const Case& c : cases) {
        SetUp();
        micError = c.micError;
        recorder->start();
        ASSERT_EQ(waiting.size(), 4u) << c.name;
        auto hung = std::move(waiting[c.hung]);
        waiting.erase(waiting.begin() + ptrdiff_t(c.hung));
        settle();
        queue.advance(MeetingRecorder::startTimeoutMs - 1);
        EXPECT_EQ(recorder->phase(), P::starting) << c.name;

        const auto late = transcribers.value(c.hung == 0 ? "en-US" : "fr-FR");
        const QString finished = "finish " + late->engineDescription();
        const auto finishes = [&finished] { return stepLog().steps().count(finished); };
        const qsizetype finishedBefore = finishes();
        queue.advance(1);
        EXPECT_EQ(recorder->phase(), c.phase) << c.name;
        EXPECT_EQ(recorder->activeChannels(), c.active) << c.name;
        EXPECT_EQ(QStringList(recorder->engines().values()), c.engines) << c.name;
        EXPECT_EQ(problems(), c.problems) << c.name;
        EXPECT_EQ(saves.size(), c.phase == P::recording ? 1u : 0u) << c.name;
        if (c.hung < 2) {
            // The engine left out is told to end.
            settle();
            EXPECT_EQ(finishes(), finishedBefore + 1) << c.name;
        }

        // The hung step answers after all; as a worker would, it lets go of its work.
        std::exchange(hung, {})();
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder->phase(), c.phase) << c.name;
        EXPECT_EQ(recorder->activeChannels(), c.active) << c.name;
        EXPECT_EQ(QStringList(recorder->engines().values()), c.engines) << c.name;
        EXPECT_EQ(problems(), c.problems) << c.name;
        // A capture that starts late is dropped.
        if (c.hung == 2) {
            EXPECT_EQ(counts.runningMics, 0) << c.name;
        }
        if (c.hung == 3) {
            EXPECT_EQ(counts.runningSystems, 0) << c.name;
        }
        recorder.reset();
        saves.clear();
    }
}

TEST_F(Recorder, callbacksFromOtherThreadsArriveOnTheGuiThread)
{
    recordBoth();
    auto them = transcribers.value("fr-FR");
    advance(5);
    std::thread([&] { them->onPiece({"bonjour", false, 1, 2, 4}); }).join();
    std::thread([&] { lastSystem->endByItself("the sound server went away"); }).join();
    EXPECT_EQ(recorder->volatileText(MeetingChannel::them), ""); // not yet: queued
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder->volatileText(MeetingChannel::them), "bonjour");
    EXPECT_EQ(recorder->problems(),
        QStringList{L("Âm thanh máy mất tiếng: %@ — sẽ ghi tiếp khi có lại.",
            L("máy chủ âm thanh đã dừng"))});
    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::recording);

    // A call that comes after the recorder is gone finds nothing to touch.
    std::thread([&] { them->onError("late"); }).join();
    recorder.reset();
    QCoreApplication::processEvents();
}

// A channel whose capture runs but brings no sound is named, with what to check, long
// before the start's bound; the line goes once its sound comes.
TEST_F(Recorder, aChannelWithoutSoundIsToldWithWhatToCheck)
{
    recorder->start();
    settle();
    ASSERT_EQ(recorder->phase(), MeetingRecorder::Phase::recording);
    const QString mic = noSoundFromMic();
    const QString system = noSystemSound();
    queue.advance(MeetingRecorder::noSoundMs - 1);
    EXPECT_TRUE(recorder->problems().isEmpty());
    queue.advance(1);
    EXPECT_EQ(recorder->problems(), (QStringList{mic, system}));
    EXPECT_LT(MeetingRecorder::noSoundMs, MeetingRecorder::startTimeoutMs);

    lastSystem->deliver(4800);
    advance(0.1);
    lastSystem->deliver(4800);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return recorder->problems() == QStringList{mic};
    })) << recorder->problems().join(" | ").toStdString();
}

// The sound server goes away and comes back: each channel says it has no sound while it
// is gone, reopens its capture once the server answers again, and the stretch without
// sound is kept in the meeting and told. A channel still without sound at the stop has
// none to its end, and no turn lies past the end of its sound.
TEST_F(Recorder, channelsTheSoundServerLeftRecordAgainOnceItIsBack)
{
    recordBoth();
    advance(2);
    FakeMic* const firstMic = lastMic;
    FakeSystem* const firstSystem = lastSystem;
    // Each channel takes its sound up before the meeting's time goes on.
    const auto heard = [this](int64_t frames) {
        return waitUntil([&] {
            return transcribers.value("en-US")->fedFrames == frames
                && transcribers.value("fr-FR")->fedFrames == frames;
        });
    };
    firstMic->deliver(96000);
    firstSystem->deliver(96000);
    ASSERT_TRUE(heard(96000));
    const QString gone = L("máy chủ âm thanh đã dừng");
    const QStringList bothGone{L("Micro mất tiếng: %@ — sẽ ghi tiếp khi có lại.", gone),
        L("Âm thanh máy mất tiếng: %@ — sẽ ghi tiếp khi có lại.", gone)};
    std::thread([&] { firstMic->endByItself("the sound server went away"); }).join();
    std::thread([&] { firstSystem->endByItself("the sound server went away"); }).join();
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(recorder->problems(), bothGone);
    EXPECT_EQ(counts.runningMics + counts.runningSystems, 0) << "the dead captures still run";

    // Still gone a second later: the attempts fail and are made again.
    micError = systemError = QStringLiteral("no sound server: Connection refused");
    advance(1);
    queue.advance(MeetingRecorder::reconnectMs);
    settle();
    EXPECT_EQ(recorder->problems(), bothGone);
    EXPECT_EQ(counts.runningMics + counts.runningSystems, 0);

    // Back: both channels record again from where the server came back.
    micError.reset();
    systemError.reset();
    advance(8);
    queue.advance(MeetingRecorder::reconnectMs);
    settle();
    EXPECT_EQ(counts.runningMics, 1);
    EXPECT_EQ(counts.runningSystems, 1);
    // The captures that ended are gone; the new ones took their place.
    EXPECT_EQ(counts.mics, 1);
    EXPECT_EQ(counts.systems, 1);
    const QString told = lostSoundText(2, 11, MeetingSoundGap::Cause::soundServer);
    EXPECT_EQ(recorder->problems(), QStringList{told});
    ASSERT_EQ(meeting().soundGaps.size(), 2);
    for (const MeetingSoundGap& gap : meeting().soundGaps) {
        EXPECT_NEAR(gap.from, 2, 0.01);
        EXPECT_NEAR(gap.to, 11, 0.01);
        EXPECT_EQ(gap.cause, MeetingSoundGap::Cause::soundServer);
    }
    lastMic->deliver(48000);
    lastSystem->deliver(48000);
    ASSERT_TRUE(heard(11 * 48000));

    // Gone again until the stop; the other side's last words come after the stop began.
    advance(1);
    std::thread([&] { lastSystem->endByItself("the sound server went away"); }).join();
    QCoreApplication::processEvents();
    advance(3);
    piece(MeetingChannel::them, "au revoir", false, 10.5, 13.5);
    piece(MeetingChannel::them, "merci", true, 9, 12.5, 2);
    stopAndWait();
    const Meeting& stored = saves.back();
    EXPECT_NEAR(stored.duration, 15, 0.05);
    ASSERT_EQ(stored.soundGaps.size(), 3);
    const MeetingSoundGap last = stored.soundGaps.back();
    EXPECT_EQ(last.channel, MeetingChannel::them);
    EXPECT_NEAR(last.from, 12, 0.01);
    EXPECT_NEAR(last.to, 15, 0.01);
    // The sound of each channel ends at 11 s: two seconds, the gap's silence, one more.
    ASSERT_FALSE(stored.turns.isEmpty());
    for (const MeetingTurn& turn : stored.turns)
        EXPECT_LE(turn.end, 11.01) << turn.text.toStdString();
    EXPECT_TRUE(recorder->problems().filter(L("sẽ ghi tiếp khi có lại")).isEmpty());
}

// One outage of the sound server is one line, however far apart its channels come back.
TEST_F(Recorder, anOutageWhoseChannelsComeBackApartIsOneLine)
{
    recordBoth();
    advance(2);
    lastMic->deliver(4800);
    lastSystem->deliver(4800);
    std::thread([&] { lastMic->endByItself("the sound server went away"); }).join();
    std::thread([&] { lastSystem->endByItself("the sound server went away"); }).join();
    QCoreApplication::processEvents();
    settle();

    // The microphone is back first, the other side a second later.
    systemError = QStringLiteral("no sound server: Connection refused");
    advance(9);
    queue.advance(MeetingRecorder::reconnectMs);
    settle();
    ASSERT_EQ(counts.runningMics, 1);
    ASSERT_EQ(counts.runningSystems, 0);
    systemError.reset();
    advance(1);
    queue.advance(MeetingRecorder::reconnectMs);
    settle();
    ASSERT_EQ(counts.runningSystems, 1);
    EXPECT_EQ(recorder->problems(),
        QStringList{lostSoundText(2, 12, MeetingSoundGap::Cause::soundServer)});
    const QList<MeetingSoundGap> outages = meeting().outages();
    ASSERT_EQ(outages.size(), 1);
    EXPECT_NEAR(outages[0].from, 2, 0.01);
    EXPECT_NEAR(outages[0].to, 12, 0.01);
}

TEST_F(Recorder, piecesBecomeUnfinishedTextThenTurnText)
{
    recordBoth();
    advance(20);
    piece(MeetingChannel::me, "hello", false, 1, 2, 3);
    piece(MeetingChannel::me, "later", false, 3, 4, 0);
    EXPECT_EQ(recorder->volatileText(MeetingChannel::me), "later hello"); // by segment
    ASSERT_EQ(meeting().turns.size(), 1);
    EXPECT_EQ(meeting().turns[0].text, "");

    piece(MeetingChannel::me, "  hello world ", true, 1, 2.5, 3);
    EXPECT_EQ(recorder->volatileText(MeetingChannel::me), "later");
    EXPECT_EQ(meeting().turns[0].text, "hello world");
    EXPECT_DOUBLE_EQ(meeting().turns[0].end, 4); // the later unfinished piece reached 4

    // An empty final piece and a blank volatile one only clear their segment.
    piece(MeetingChannel::me, "", true, 3, 3, 0);
    EXPECT_EQ(recorder->volatileText(MeetingChannel::me), "");
    piece(MeetingChannel::them, "x", false, 1, 2, 7);
    piece(MeetingChannel::them, "   ", false, 1, 2, 7);
    EXPECT_EQ(recorder->volatileText(MeetingChannel::them), "");
    EXPECT_EQ(meeting().turns[0].text, "hello world");

    // Beyond the clock: placed at the clock's time.
    piece(MeetingChannel::me, "future", true, 30, 31, 5);
    EXPECT_DOUBLE_EQ(meeting().turns.last().start, 20);
    EXPECT_DOUBLE_EQ(meeting().turns.last().end, 20);
}

TEST_F(Recorder, piecesArePlacedByTheChannelsAudioOffset)
{
    recordBoth();
    advance(11);
    lastMic->deliver(48000 / 2); // the microphone's file starts 0.5 s before now: at 10.5
    // Known once the pipeline's thread has written that audio (the clock stands still).
    for (int i = 0; i < 400 && recorder->channelOffset(MeetingChannel::me) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double offset = recorder->channelOffset(MeetingChannel::me);
    EXPECT_DOUBLE_EQ(offset, 10.5);
    EXPECT_EQ(recorder->channelOffset(MeetingChannel::them), 0);
    // The autosave keeps it with the meeting.
    recorder->tick();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves.back().audioOffsets, (QMap<QString, double>{{"me", 10.5}}));
    piece(MeetingChannel::me, "hi there", true, 0.25, 0.375, 1);
    EXPECT_DOUBLE_EQ(meeting().turns.last().start, 10.75);
    EXPECT_DOUBLE_EQ(meeting().turns.last().end, 10.875);
}

TEST_F(Recorder, aLongTurnTakesNoMoreText)
{
    recordBoth();
    advance(10);
    const QString chunk = QString(99, u'a'); // 99 + a blank per join
    for (int i = 0; i < 5; ++i)
        piece(MeetingChannel::them, chunk, true, 1, 1, i);
    ASSERT_EQ(meeting().turns.size(), 1);
    EXPECT_EQ(meeting().turns[0].text.size(), 499);
    EXPECT_FALSE(recorder->openTurn().contains(MeetingChannel::them));
    piece(MeetingChannel::them, "more", true, 1.1, 1.2, 9);
    EXPECT_EQ(meeting().turns.size(), 2);

    // 480 characters exactly still take more.
    SetUp();
    recordBoth();
    advance(10);
    piece(MeetingChannel::them, QString(480, u'b'), true, 1, 1, 1);
    EXPECT_TRUE(recorder->openTurn().contains(MeetingChannel::them));
}

TEST_F(Recorder, echoedMicrophoneTextIsDropped)
{
    recordBoth();
    advance(20);
    piece(MeetingChannel::them, "thanks everyone", true, 10, 12, 1);
    piece(MeetingChannel::me, "keep", false, 13, 13.5, 2);
    piece(MeetingChannel::me, "thanks everyone", false, 14, 15, 2);
    EXPECT_EQ(recorder->volatileText(MeetingChannel::me), "keep"); // untouched
    piece(MeetingChannel::me, "thanks everyone", true, 14, 15, 2);
    EXPECT_EQ(recorder->volatileText(MeetingChannel::me), ""); // the segment is done
    for (const MeetingTurn& t : meeting().turns)
        EXPECT_NE(t.channel == MeetingChannel::me ? t.text : QString(), "thanks everyone");
}

TEST_F(Recorder, turnPlacement)
{
    recordBoth();
    Meeting m = meeting();
    // The open turn of a channel continues while it is the last turn and within 2.5 s.
    const int first = recorder->turnIndex(MeetingChannel::them, m, 38);
    m.turns[first].text = "a";
    m.turns[first].end = 40;
    EXPECT_EQ(recorder->turnIndex(MeetingChannel::them, m, 42.5), first);
    const int second = recorder->turnIndex(MeetingChannel::them, m, 42.625);
    EXPECT_NE(second, first);
    m.turns[second].text = "a2";
    // The new them-turn got the them speaker.
    EXPECT_EQ(m.turns.last().speakerID, m.speakers[1].id);

    // Another turn after the open one ends it, however soon.
    const int mine = recorder->turnIndex(MeetingChannel::me, m, 50);
    m.turns[mine].text = "b";
    m.turns[mine].end = 50;
    recorder->turnIndex(MeetingChannel::them, m, 50);
    m.turns.last().text = "c";
    EXPECT_NE(recorder->turnIndex(MeetingChannel::me, m, 50.1), mine);

    // An open turn without text takes text whatever its age.
    const int empty = recorder->turnIndex(MeetingChannel::me, m, 60);
    EXPECT_EQ(recorder->turnIndex(MeetingChannel::me, m, 600), empty);
}

TEST_F(Recorder, aMeetingWithOneSpeakerGivesItToBothChannels)
{
    recorder->loadDemo();
    Meeting m;
    m.speakers = {MeetingSpeaker{QUuid::createUuid(), "solo", 0}};
    // The demo's speakers are not the recorder's last speakers: they are looked up.
    const int i = recorder->turnIndex(MeetingChannel::them, m, 1);
    EXPECT_EQ(m.turns[i].speakerID, m.speakers[0].id);
}

TEST_F(Recorder, speakerEditsOfTheLiveMeeting)
{
    recorder->loadDemo(); // them: turns 0, 2 and 3 (open); me: turn 1
    const QUuid guest = QUuid::createUuid();
    const auto nextTurnSpeaker = [&](MeetingChannel channel) {
        Meeting m = meeting();
        return m.turns[recorder->turnIndex(channel, m, 100)].speakerID;
    };
    const QUuid themSpeaker = nextTurnSpeaker(MeetingChannel::them);

    // An older turn of the channel changes alone.
    recorder->reassignSpeaker(meeting().turns[0].id, guest);
    EXPECT_EQ(meeting().turns[0].speakerID, guest);
    EXPECT_EQ(nextTurnSpeaker(MeetingChannel::them), themSpeaker);
    // The channel's last turn, and its open turn, hand the speaker on to its next turns.
    recorder->reassignSpeaker(meeting().turns[1].id, guest);
    EXPECT_EQ(nextTurnSpeaker(MeetingChannel::me), guest);
    const QUuid other = QUuid::createUuid();
    recorder->reassignSpeaker(meeting().turns[3].id, other);
    EXPECT_EQ(meeting().turns[3].speakerID, other);
    EXPECT_EQ(nextTurnSpeaker(MeetingChannel::them), other);

    // A turn that does not exist publishes nothing.
    QSignalSpy published(recorder.get(), &MeetingRecorder::meetingChanged);
    recorder->reassignSpeaker(QUuid::createUuid(), guest);
    EXPECT_EQ(published.size(), 0);
}

TEST_F(Recorder, starringTurns)
{
    recorder->toggleStarOnLastTurn(); // no meeting: nothing to do
    EXPECT_FALSE(recorder->meeting());
    recorder->loadDemo();
    Meeting m = meeting();
    recorder->turnIndex(MeetingChannel::me, m, 40); // a trailing turn without text
    recorder->setMeeting(m);
    ASSERT_EQ(meeting().turns.size(), 5);

    recorder->toggleStarOnLastTurn();
    EXPECT_TRUE(meeting().turns[3].starred);
    EXPECT_FALSE(meeting().turns[4].starred);
    recorder->toggleStar(meeting().turns[1].id);
    recorder->toggleStar(meeting().turns[3].id);
    EXPECT_FALSE(meeting().turns[1].starred);
    EXPECT_FALSE(meeting().turns[3].starred);

    // An unknown turn: the meeting is published again, unchanged.
    const Meeting before = meeting();
    QSignalSpy published(recorder.get(), &MeetingRecorder::meetingChanged);
    recorder->toggleStar(QUuid::createUuid());
    EXPECT_EQ(published.size(), 1);
    EXPECT_EQ(meeting(), before);
}

TEST_F(Recorder, tickClosesQuietTurnsAndAutosaves)
{
    prefs->setEchoCancel(false); // the me text overlaps the them turn
    recordBoth();
    advance(10);
    piece(MeetingChannel::them, "hello", true, 9, 10, 1);
    piece(MeetingChannel::me, "still talking", false, 9, 10, 1);
    advance(2); // 12.0: 2.0 s after the turn's end
    recorder->tick();
    EXPECT_TRUE(recorder->openTurn().contains(MeetingChannel::them));
    EXPECT_EQ(saves.size(), 2u); // more than 10 s since the start: autosaved
    EXPECT_DOUBLE_EQ(saves.back().duration, 12);
    advance(0.25);
    recorder->tick();
    EXPECT_FALSE(recorder->openTurn().contains(MeetingChannel::them));
    EXPECT_EQ(meeting().turns.size(), 2); // a closed turn with text stays
    // Unfinished text keeps the me turn open however long the silence.
    advance(60);
    recorder->tick();
    EXPECT_TRUE(recorder->openTurn().contains(MeetingChannel::me));

    // The me turn's text never came: when it closes, it goes.
    piece(MeetingChannel::me, "", true, 9, 10, 1);
    recorder->tick();
    EXPECT_FALSE(recorder->openTurn().contains(MeetingChannel::me));
    ASSERT_EQ(meeting().turns.size(), 1);
    EXPECT_EQ(meeting().turns[0].text, "hello");
}

TEST_F(Recorder, autosaveCountsRecordedTimeOnly)
{
    recordBoth();
    advance(10);
    recorder->tick(); // exactly 10 s: not yet
    EXPECT_EQ(saves.size(), 1u);
    advance(0.5);
    recorder->tick();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_DOUBLE_EQ(saves.back().duration, 10.5);

    recorder->togglePause();
    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::paused);
    advance(30);
    recorder->tick(); // nothing while paused
    EXPECT_EQ(saves.size(), 2u);
    recorder->togglePause();
    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::recording);
    EXPECT_DOUBLE_EQ(clock->elapsed(), 10.5); // the pause left no time behind
    advance(10);
    recorder->tick();
    EXPECT_EQ(saves.size(), 2u);
    advance(0.5);
    recorder->tick();
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_DOUBLE_EQ(saves.back().duration, 21);
}

TEST_F(Recorder, phases)
{
    using P = MeetingRecorder::Phase;
    // Pausing does nothing unless recording or paused; stopping a start returns to idle.
    recorder->togglePause();
    EXPECT_EQ(recorder->phase(), P::idle);
    recorder->start();
    recorder->togglePause();
    EXPECT_EQ(recorder->phase(), P::starting);
    recorder->start(); // a second start while starting: nothing
    EXPECT_EQ(waiting.size(), 4u); // the first start's two models and two captures
    settle();
    ASSERT_EQ(recorder->phase(), P::recording);
    recorder->start();
    EXPECT_EQ(recorder->phase(), P::recording);

    // A pause closes the open turns: text after it starts a new turn, even at once.
    advance(5);
    piece(MeetingChannel::me, "before", true, 4, 5, 1);
    recorder->togglePause();
    EXPECT_TRUE(recorder->openTurn().isEmpty());
    recorder->togglePause();
    piece(MeetingChannel::me, "after", true, 4.9, 5, 2);
    EXPECT_EQ(meeting().turns.size(), 2);
}

// Speech the recogniser is still working on when the meeting pauses stays on screen, in
// the turn it began in, and keeps the time it was said at, however the recogniser places
// its words after the resume; speech after the pause starts a turn of its own.
TEST_F(Recorder, speechUnfinishedAtAPauseKeepsItsTurnAndItsTime)
{
    recordBoth();
    for (int pause = 0; pause < 2; ++pause) {
        // Several pauses in one sentence: it goes on after each.
        advance(pause == 0 ? 10 : 2);
        piece(MeetingChannel::me, "the first words", false, 0.25, 4.8 + pause, 1);
        recorder->togglePause();
        ASSERT_EQ(recorder->phase(), MeetingRecorder::Phase::paused);
        ASSERT_TRUE(recorder->openTurn().contains(MeetingChannel::me)) << pause;
        EXPECT_EQ(recorder->volatileText(MeetingChannel::me), "the first words");
        advance(3);
        recorder->togglePause();
    }
    // After the resume the unfinished words come placed late, then final.
    advance(1);
    piece(MeetingChannel::me, "the first words of it", false, 5.34, 12.5, 1);
    piece(MeetingChannel::me, "the first words of it all", true, 0.3, 12.6, 1);
    ASSERT_EQ(meeting().turns.size(), 1);
    EXPECT_EQ(meeting().turns[0].text, "the first words of it all");
    EXPECT_NEAR(meeting().turns[0].start, 0.25, 1e-9);
    EXPECT_TRUE(recorder->openTurn().isEmpty()) << "held open for the pause alone";

    // Speech after a pause is a turn of its own, however soon it follows.
    piece(MeetingChannel::them, "hello", false, 12, 12.8, 4);
    recorder->togglePause();
    recorder->togglePause();
    piece(MeetingChannel::them, "hello there", true, 12, 12.8, 4);
    piece(MeetingChannel::them, "and more", true, 12.9, 13.4, 5);
    ASSERT_EQ(meeting().turns.size(), 3);
    EXPECT_EQ(meeting().turns[1].text, "hello there");
    EXPECT_EQ(meeting().turns[2].text, "and more");
}

TEST_F(Recorder, demoMeeting)
{
    prefs->setTranslateLive(true);
    recorder->loadDemo();
    EXPECT_EQ(recorder->phase(), MeetingRecorder::Phase::recording);
    EXPECT_TRUE(recorder->isDemo());
    ASSERT_TRUE(recorder->meeting());
    EXPECT_EQ(meeting().speakers.size(), 3);
    EXPECT_EQ(meeting().turns.size(), 4);
    EXPECT_EQ(meeting().title, "Họp Zoom · Kế hoạch ra mắt");
    EXPECT_TRUE(meeting().turns[1].starred);
    EXPECT_EQ(recorder->volatileText(MeetingChannel::them), "nhé, còn ảnh chụp màn hình thì");
    EXPECT_EQ(recorder->openTurn().value(MeetingChannel::them), meeting().turns[3].id);
    EXPECT_FLOAT_EQ(recorder->levels().value(MeetingChannel::me), 0.1f);
    EXPECT_FLOAT_EQ(recorder->levels().value(MeetingChannel::them), 0.7f);
    EXPECT_DOUBLE_EQ(clock->elapsed(), 0);
    EXPECT_TRUE(clock->isRunning());
    // The user's live-translation choice is neither changed nor written over.
    EXPECT_TRUE(prefs->translateLive());
    EXPECT_TRUE(QSettings(dir.filePath("settings.ini"), QSettings::IniFormat)
                    .value("meeting.translate")
                    .toBool());
    EXPECT_FALSE(recorder->tickerRunning());
    const QUuid first = meeting().id;

    // Never saved, whatever the time.
    advance(60);
    recorder->tick();
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(meeting().duration, 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // Not over a meeting being recorded (it would take its place and lose its audio).
    SetUp();
    recordBoth();
    const QUuid recording = meeting().id;
    recorder->loadDemo();
    EXPECT_EQ(meeting().id, recording);
    EXPECT_FALSE(recorder->isDemo());
    EXPECT_NE(first, recording);
}

TEST_F(Recorder, levelLogAndRecentLevels)
{
    recordBoth();
    for (double t : {0.0, 1.0, 2.0}) {
        wall->advance(t - clock->elapsed());
        recorder->recordLevel(float(t) / 10, MeetingChannel::me);
    }
    advance(89); // 91 s
    recorder->recordLevel(0.5f, MeetingChannel::me);
    const auto log = recorder->recentLevels(MeetingChannel::me, 1000);
    ASSERT_EQ(log.size(), 3);
    EXPECT_DOUBLE_EQ(log[0].time, 1);
    // The entry exactly at the cut-off counts.
    EXPECT_EQ(recorder->recentLevels(MeetingChannel::me, 89).size(), 2);
    EXPECT_FLOAT_EQ(recorder->levels().value(MeetingChannel::me), 0.5f);

    // Thinned by a quarter: 8 entries over 100 s lose their oldest two.
    for (int i = 0; i < 7; ++i) {
        advance(1);
        recorder->recordLevel(0.2f, MeetingChannel::them);
    }
    const double first = recorder->recentLevels(MeetingChannel::them, 1000).first().time;
    advance(100 - 6);
    recorder->recordLevel(0.3f, MeetingChannel::them);
    const auto thinned = recorder->recentLevels(MeetingChannel::them, 1000);
    ASSERT_EQ(thinned.size(), 6);
    EXPECT_DOUBLE_EQ(thinned.first().time, first + 2);
}

TEST_F(Recorder, mutedChannelsRecordSilence)
{
    recordBoth();
    advance(1);
    // The level of what the pipeline wrote, once it has reported one.
    const auto levelAfter = [&](float sample) {
        recorder->recordLevel(-1, MeetingChannel::me);
        for (int i = 0; i < 400 && recorder->levels().value(MeetingChannel::me) < 0; ++i) {
            lastMic->deliver(4800, sample);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            QCoreApplication::processEvents();
        }
        return recorder->levels().value(MeetingChannel::me);
    };
    recorder->setMuted({{MeetingChannel::me, true}});
    EXPECT_EQ(levelAfter(0.5f), 0.0f);
    recorder->setMuted({});
    EXPECT_GT(levelAfter(0.5f), 0.0f);
    EXPECT_TRUE(recorder->muted().isEmpty());
}

// The answer comes from the background, on the GUI thread, as the server gave it.
TEST_F(Recorder, microphoneAccessIsWhetherTheServerHasAnInput)
{
    for (const bool available : {true, false}) {
        micAllowed = available;
        std::optional<bool> answer;
        recorder->requestMicAccess([&](bool allowed) { answer = allowed; });
        EXPECT_FALSE(answer);
        settle();
        EXPECT_EQ(answer, available);
    }
}

// A sound server may deliver a capture's first sound a second or more after the capture
// opened (a null sink's monitor waits for the sink's next block). The meeting's time
// begins with that sound, so that everything from 00:00 on is in the files, and a short
// meeting keeps the sound it has.
TEST_F(Recorder, theMeetingsTimeBeginsWithItsFirstSound)
{
    for (const double length : {1.5, 4.0}) {
        SCOPED_TRACE(length);
        recorder->start();
        settle();
        ASSERT_EQ(recorder->phase(), MeetingRecorder::Phase::recording);
        advance(0.95);
        EXPECT_EQ(clock->elapsed(), 0);

        // A tone in both channels, 0.1 s a buffer, from its first buffer on.
        const int buffers = int(std::lround(length / 0.1));
        for (int i = 0; i < buffers; ++i) {
            lastMic->deliver(4800, 0.25f);
            lastSystem->deliver(4800, -0.25f);
        }
        // Written and fed before the time goes on, so that it all lies at the start.
        const auto me = transcribers.value("en-US");
        const auto them = transcribers.value("fr-FR");
        ASSERT_TRUE(me && them);
        ASSERT_TRUE(waitUntil(
            [&] { return me->fedFrames == buffers * 4800 && them->fedFrames == buffers * 4800; }));
        advance(length);
        stopAndWait();

        const Meeting& saved = saves.back();
        EXPECT_NEAR(saved.duration, length, 1e-6);
        for (const char* channel : {"me", "them"}) {
            SCOPED_TRACE(channel);
            EXPECT_NEAR(saved.audioOffsets.value(channel, -1), 0, 1e-6);
            const auto file = SoundFileReader::open(
                dir.filePath(saved.id.toString(QUuid::WithoutBraces) + "/" + channel + ".caf")
                    .toStdString());
            ASSERT_TRUE(file);
            EXPECT_NEAR(double(file->frames()) / file->sampleRate(), length, 0.05);
            // The tone from the file's start, not silence.
            std::vector<float> opening(size_t(file->sampleRate() / 10));
            ASSERT_EQ(file->read(opening.data(), int64_t(opening.size())), int64_t(opening.size()));
            EXPECT_NEAR(std::abs(opening.back()), 0.25, 0.01);
        }
    }

    // A capture that opens but never delivers leaves the time standing only until the
    // start's bound.
    recorder->start();
    settle();
    ASSERT_EQ(recorder->phase(), MeetingRecorder::Phase::recording);
    queue.advance(MeetingRecorder::startTimeoutMs);
    EXPECT_TRUE(clock->isRunning());
}

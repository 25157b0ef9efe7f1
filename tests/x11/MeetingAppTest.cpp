// Meetings recorded by the running program from the test session's sound server: a null
// sink plays a speech recording, and its monitor is both the microphone and the system's
// sound.
#include "support/AppProcess.h"
#include "support/SmallFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>

namespace
{
const char* const kSpeech
    = "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0920.wav";

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Seconds of sound in a file, as FFmpeg reads it.
double durationOf(const QString& file)
{
    return run(QStringLiteral("ffprobe"),
        {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file})
        .toDouble();
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(100);
    }
    return true;
}

class MeetingApp : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs the sound server of scripts/x11-session.sh";
        defaultSink_ = run("pactl", {"get-default-sink"});
        defaultSource_ = run("pactl", {"get-default-source"});
        module_ = run("pactl", {"load-module", "module-null-sink", "sink_name=vx_meeting"});
        run("pactl", {"set-default-sink", "vx_meeting"});
        run("pactl", {"set-default-source", "vx_meeting.monitor"});
        play(kSpeech);
        ASSERT_TRUE(player_.waitForStarted());

        ASSERT_TRUE(app.isValid());
        app.setSetting("onboarded", true);
        app.setSetting("meeting.meLang", "en-US");
        app.setSetting("meeting.themLang", "en-US");
        app.enableCommands();
    }
    void TearDown() override
    {
        app.stop();
        if (player_.state() != QProcess::NotRunning) {
            player_.kill();
            player_.waitForFinished();
        }
        if (!module_.isEmpty())
            run("pactl", {"unload-module", module_});
        if (!defaultSink_.isEmpty())
            run("pactl", {"set-default-sink", defaultSink_});
        if (!defaultSource_.isEmpty())
            run("pactl", {"set-default-source", defaultSource_});
    }

    // Plays `file` into the meeting's sink, over and over, in place of what played.
    void play(const QString& file)
    {
        if (player_.state() != QProcess::NotRunning) {
            player_.kill();
            player_.waitForFinished();
        }
        player_.start(QStringLiteral("sh"),
            {"-c", QStringLiteral("while :; do paplay --device=vx_meeting '%1'; done").arg(file)});
    }
    // Asks for the recorder's state until it begins with `prefix`; the last state line.
    std::optional<QString> awaitState(const QString& prefix, int ms = 30000)
    {
        std::optional<QString> line;
        waitFor(
            [&] {
                app.send("meeting:state\n");
                line = app.awaitLogLine(QStringLiteral("meeting phase="), 3000);
                return line && line->startsWith(prefix);
            },
            ms);
        return line;
    }
    // Asks for the recorder's state until the speech has become turns of text; the last
    // state line.
    std::optional<QString> awaitTurns() { return awaitRecording(QStringLiteral(" turns=[1-9]")); }
    // The same until it matches `pattern`.
    std::optional<QString> awaitRecording(const QString& pattern, int ms = 90000)
    {
        const QRegularExpression wanted(pattern);
        std::optional<QString> state;
        const bool done = waitFor(
            [&] {
                state = awaitState("meeting phase=recording");
                return state && wanted.match(*state).hasMatch();
            },
            ms);
        return done ? state : std::nullopt;
    }
    // Stops the meeting; whether the recorder is idle again.
    bool stopMeeting()
    {
        app.send("meeting:stop\n");
        const auto idle = awaitState("meeting phase=idle");
        return idle && idle->startsWith("meeting phase=idle");
    }
    // The folders of the stored meetings.
    QStringList meetingFolders()
    {
        const QDir root(app.path(QStringLiteral("data/Velmoratix/meetings")));
        QStringList folders;
        for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << root.filePath(name);
        return folders;
    }
    // The stored document of the meeting in `folder`; empty when it does not read.
    static QJsonObject storedMeeting(const QString& folder)
    {
        QFile json(folder + "/meeting.json");
        return json.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(json.readAll()).object()
                                              : QJsonObject();
    }
    // Both channels' converted files run from where they start to the meeting's end.
    static void expectSoundToTheEnd(
        const QString& folder, const QJsonObject& meeting, double tolerance)
    {
        const double duration = meeting.value("duration").toDouble();
        const QJsonObject offsets = meeting.value("audioOffsets").toObject();
        for (const char* channel : {"me", "them"}) {
            const double offset = offsets.value(channel).toDouble(-1);
            const double length = durationOf(folder + "/" + channel + ".m4a");
            std::cout << "meeting of " << duration << " s: " << channel << " starts at " << offset
                      << " s and holds " << length << " s\n";
            EXPECT_NEAR(offset + length, duration, tolerance) << channel;
        }
    }
    // The channels of the stored stretches without sound, each told of `cause`.
    static QSet<QString> gapChannels(const QJsonObject& meeting, const QString& cause)
    {
        const QJsonArray gaps = meeting.value("soundGaps").toArray();
        std::cout << "stored gaps: "
                  << QJsonDocument(gaps).toJson(QJsonDocument::Compact).constData() << "\n";
        QSet<QString> channels;
        for (const QJsonValue& gap : gaps) {
            channels << gap["channel"].toString();
            EXPECT_EQ(gap["cause"].toString(), cause);
        }
        return channels;
    }
    // With VX_MEETING_SHOTS naming a folder, the meeting window is opened (through the
    // demo meeting, which is then stopped) so that shot() has it to show.
    void openWindowForShots()
    {
        if (qEnvironmentVariableIsEmpty("VX_MEETING_SHOTS"))
            return;
        app.send("meeting:demo\n");
        waitFor(
            [&] {
                const auto dump = app.dump();
                return dump && dump->shows("MeetingPanel");
            },
            10000);
        stopMeeting();
    }
    // A picture of the meeting window into the folder VX_MEETING_SHOTS names, for a person
    // to look at; nothing without it.
    void shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("VX_MEETING_SHOTS");
        if (folder.isEmpty())
            return;
        QThread::msleep(1000); // once the window has drawn what changed
        if (const auto dump = app.dump(); dump && dump->shows("MeetingPanel"))
            QFile::copy(dump->shown("MeetingPanel").first().image,
                folder + u'/' + name + QStringLiteral(".png"));
    }
    // A tone of `seconds`, made for the test.
    QString tone(int seconds)
    {
        const QString file = QDir(app.path(QString())).filePath("tone.wav");
        run("ffmpeg",
            {"-v", "error", "-y", "-f", "lavfi", "-i",
                QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-ac", "1", file});
        return file;
    }

    // Waits until the channel files of the folder are converted and no ".caf" is left.
    bool converted(const QString& folder)
    {
        const QDir dir(folder);
        return waitFor(
            [&] {
                return dir.exists("me.m4a") && dir.exists("them.m4a")
                    && dir.entryList({"*.caf"}, QDir::Files).isEmpty();
            },
            30000);
    }

    AppProcess app;

private:
    QProcess player_;
    QString module_;
    QString defaultSink_;
    QString defaultSource_;
};
} // namespace

TEST_F(MeetingApp, startStateStopLeavesTheMeetingAndItsConvertedAudio)
{
    ASSERT_TRUE(app.startAndWait());
    app.send("meeting:start\n");
    const auto recording = awaitState("meeting phase=recording");
    ASSERT_TRUE(recording && recording->startsWith("meeting phase=recording"))
        << recording.value_or("-").toStdString() << app.report().constData();
    // The meeting's time begins with its first sound, which the sound server may deliver
    // a second or more after the captures opened.
    const QRegularExpression bothHeard(QStringLiteral(R"(levels=\[me:[^\]]*them:)"));
    std::optional<QString> heard;
    ASSERT_TRUE(waitFor(
        [&] {
            heard = awaitState("meeting phase=recording");
            return heard && bothHeard.match(*heard).hasMatch();
        },
        30000))
        << heard.value_or("-").toStdString();
    QThread::sleep(4);

    app.send("meeting:stop\n");
    const auto idle = awaitState("meeting phase=idle");
    ASSERT_TRUE(idle && idle->startsWith("meeting phase=idle")) << app.report().constData();

    const QStringList folders = meetingFolders();
    ASSERT_EQ(folders.size(), 1);
    ASSERT_TRUE(converted(folders[0])) << QDir(folders[0]).entryList().join(' ').toStdString();
    QFile json(folders[0] + "/meeting.json");
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject meeting = QJsonDocument::fromJson(json.readAll()).object();
    const double duration = meeting.value("duration").toDouble();
    EXPECT_GE(duration, 4);
    const QJsonObject offsets = meeting.value("audioOffsets").toObject();
    EXPECT_TRUE(offsets.contains("me"));
    EXPECT_TRUE(offsets.contains("them"));
    // Each channel file runs from where its capture began (late on a busy machine) to the
    // end of the meeting; on a machine loaded far beyond its cores the sound server's last
    // half second or so may not have arrived when the capture stops.
    for (const char* channel : {"me", "them"}) {
        const double offset = offsets.value(channel).toDouble();
        EXPECT_NEAR(offset + durationOf(folders[0] + "/" + channel + ".m4a"), duration, 1.0)
            << channel << " starts at " << offset;
    }
}

// Killed while recording: the next start finds a readable meeting and converts the audio
// the recording had written so far.
TEST_F(MeetingApp, aRecordingCutShortIsRecoveredAtTheNextStart)
{
    ASSERT_TRUE(app.startAndWait());
    // The sound is kept from the start command on, while the models still load.
    QElapsedTimer recorded;
    recorded.start();
    app.send("meeting:start\n");
    const auto recording = awaitState("meeting phase=recording");
    ASSERT_TRUE(recording && recording->startsWith("meeting phase=recording"))
        << app.report().constData();
    QThread::sleep(5);
    const double atKill = recorded.elapsed() / 1000.0;
    app.process().kill();
    app.process().waitForFinished();

    const QStringList folders = meetingFolders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_FALSE(QDir(folders[0]).entryList({"*.caf"}, QDir::Files).isEmpty());

    ASSERT_TRUE(app.startAndWait());
    ASSERT_TRUE(converted(folders[0])) << QDir(folders[0]).entryList().join(' ').toStdString();
    QFile json(folders[0] + "/meeting.json");
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_TRUE(document.object().contains("turns"));
    double longest = 0;
    for (const char* channel : {"/me.m4a", "/them.m4a"}) {
        const double seconds = durationOf(folders[0] + channel);
        EXPECT_GT(seconds, atKill - 2) << channel;
        EXPECT_LE(seconds, atKill + 0.5) << channel;
        longest = std::max(longest, seconds);
    }
    // The meeting's length is the recovered audio's, whatever the file said at the kill.
    const auto storedDuration = [&folders] {
        QFile file(folders[0] + "/meeting.json");
        return file.open(QIODevice::ReadOnly)
            ? QJsonDocument::fromJson(file.readAll()).object().value("duration").toDouble()
            : 0.0;
    };
    EXPECT_TRUE(waitUntil([&] { return storedDuration() >= longest - 0.5; }, 10'000))
        << storedDuration() << " s stored beside " << longest << " s of audio";
}

// Recorded and stopped with the data folder full: the store keeps the stopped meeting and
// writes it, turns and all, as soon as there is room, and it is there after a restart.
TEST_F(MeetingApp, aMeetingRecordedOnAFullDiskIsSavedOnceThereIsRoom)
{
    const QString data = app.path(QStringLiteral("data/Velmoratix"));
    if (const std::optional<QString> why = mountSmallFolder(data, 4))
        GTEST_SKIP() << why->toStdString();
    const auto unmount = qScopeGuard([&] { unmountSmallFolder(data); });
    ASSERT_TRUE(app.startAndWait());
    const QString filler = data + QStringLiteral("/filler");
    ASSERT_TRUE(fill(filler));

    app.send("meeting:start\n");
    const auto recording = awaitState("meeting phase=recording");
    ASSERT_TRUE(recording && recording->startsWith("meeting phase=recording"))
        << app.report().constData();
    // Until the speech has become turns of text.
    const std::optional<QString> spoken = awaitTurns();
    ASSERT_TRUE(spoken && spoken->contains(" turns=")) << spoken.value_or("-").toStdString();
    ASSERT_TRUE(stopMeeting()) << app.report().constData();
    const auto storedTurns = [&] {
        const QStringList folders = meetingFolders();
        QFile json(folders.value(0) + "/meeting.json");
        if (folders.size() != 1 || !json.open(QIODevice::ReadOnly))
            return QJsonArray();
        return QJsonDocument::fromJson(json.readAll()).object().value("turns").toArray();
    };
    EXPECT_TRUE(storedTurns().isEmpty()) << "written although the disk was full";

    // Room again: written by the store's own retry, with no recording running.
    QFile::remove(filler);
    QElapsedTimer sinceFreed;
    sinceFreed.start();
    ASSERT_TRUE(waitFor([&] { return !storedTurns().isEmpty(); }, 30000))
        << app.report().constData();
    EXPECT_LE(sinceFreed.elapsed(), 15000);
    const QJsonArray turns = storedTurns();
    EXPECT_TRUE(std::any_of(turns.begin(), turns.end(), [](const QJsonValue& turn) {
        return !turn.toObject().value("text").toString().isEmpty();
    }));
    EXPECT_TRUE(app.awaitLogLine("meetings: ", AppProcess::kSlowMs)
                    .value_or(QString())
                    .endsWith(" saved again"));

    ASSERT_TRUE(app.stop(AppProcess::kSlowMs)) << app.report().constData();
    ASSERT_TRUE(app.startAndWait());
    EXPECT_EQ(storedTurns(), turns);
}

// A meeting's sound starts with its clock: whenever the sound server delivers the first
// sound, what the files hold runs from 00:00 to the end, and a meeting of a second and a
// half keeps the sound it has. A tone plays into both channels throughout.
TEST_F(MeetingApp, theFilesHoldTheSoundFromTheMeetingsFirstSecondOn)
{
    const QString tone = QDir(app.path(QString())).filePath("tone.wav");
    run("ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=20", "-ac", "1",
            tone});
    ASSERT_TRUE(QFile::exists(tone));
    play(tone);
    ASSERT_TRUE(app.startAndWait());
    // Recordings of a given length: real time passes by nature.
    for (const int ms : {1500, 4000}) {
        app.send("meeting:start\n");
        const auto recording = awaitState("meeting phase=recording");
        ASSERT_TRUE(recording && recording->startsWith("meeting phase=recording"))
            << app.report().constData();
        QThread::msleep(ms);
        ASSERT_TRUE(stopMeeting()) << app.report().constData();
    }
    const QStringList folders = meetingFolders();
    ASSERT_EQ(folders.size(), 2);
    for (const QString& folder : folders) {
        ASSERT_TRUE(converted(folder)) << QDir(folder).entryList().join(' ').toStdString();
        const QJsonObject meeting = storedMeeting(folder);
        ASSERT_GT(meeting.value("duration").toDouble(), 0);
        expectSoundToTheEnd(folder, meeting, 0.25);
        const QJsonObject offsets = meeting.value("audioOffsets").toObject();
        for (const char* channel : {"me", "them"}) {
            EXPECT_GE(offsets.value(channel).toDouble(-1), 0) << channel;
            EXPECT_LT(offsets.value(channel).toDouble(-1), 0.15) << channel;
        }
    }
}

// The disk fills a few seconds into the meeting and still has no room at the stop: the
// sound of both channels is held, written once there is room, and converted then; both
// files run to the meeting's end and nothing is told lost.
TEST_F(MeetingApp, theSoundOfADiskThatFillsWhileRecordingIsKeptUntilThereIsRoom)
{
    const QString data = app.path(QStringLiteral("data/Velmoratix"));
    if (const std::optional<QString> why = mountSmallFolder(data, 4))
        GTEST_SKIP() << why->toStdString();
    const auto unmount = qScopeGuard([&] { unmountSmallFolder(data); });
    const QString sound = tone(20);
    ASSERT_TRUE(QFile::exists(sound));
    play(sound);
    ASSERT_TRUE(app.startAndWait());
    openWindowForShots();
    // About four seconds of both channels' sound fit.
    const QString filler = data + QStringLiteral("/filler");
    ASSERT_TRUE(fill(filler));
    ASSERT_TRUE(QFile::resize(filler, QFileInfo(filler).size() - 384 * 1024));

    app.send("meeting:start\n");
    const auto recording = awaitState("meeting phase=recording");
    ASSERT_TRUE(recording && recording->startsWith("meeting phase=recording"))
        << app.report().constData();
    // Real time passes by nature: the disk fills about halfway through.
    QThread::msleep(8000);
    ASSERT_TRUE(stopMeeting()) << app.report().constData();
    const QStringList folders = meetingFolders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_FALSE(QFile::exists(folders[0] + "/me.m4a")) << "converted with sound still held";
    app.send("meeting:review\n");
    shot("review-sound-held-for-room");

    QFile::remove(filler);
    ASSERT_TRUE(converted(folders[0])) << QDir(folders[0]).entryList().join(' ').toStdString();
    // The stopped meeting's document, once the store's retry has written it.
    QJsonObject meeting;
    ASSERT_TRUE(waitFor(
        [&] {
            meeting = storedMeeting(folders[0]);
            return meeting.value("duration").toDouble() > 0;
        },
        15000));
    // Longer than the four seconds of sound the disk had room for, however late the stop
    // came through on a busy machine.
    EXPECT_GT(meeting.value("duration").toDouble(), 5.5);
    EXPECT_FALSE(meeting.contains("soundGaps"));
    expectSoundToTheEnd(folders[0], meeting, 0.3);
    shot("review-sound-written");
}

// The sound server goes away in the middle of a meeting and comes back: meanwhile the
// meeting names each channel without sound; once it is back both channels record again,
// the stretch without sound is kept and told, and the files run to the meeting's end. The
// server is the test's own, so that taking it away touches nothing else of the session.
TEST_F(MeetingApp, bothChannelsRecordAgainOnceTheSoundServerIsBack)
{
    // A short folder of its own: a socket's path has room for 107 bytes only.
    QTemporaryDir own(QStringLiteral("/tmp/vx-pulse-XXXXXX"));
    ASSERT_TRUE(own.isValid());
    const QString runtime = own.path();
    const QString server = QStringLiteral("unix:") + runtime + QStringLiteral("/native");
    QProcess pulse;
    const auto startServer = [&] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_RUNTIME_PATH", runtime);
        env.insert("HOME", runtime);
        // Off the session's bus, where the session's own server holds the sound server's name.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("DISPLAY");
        pulse.setProcessEnvironment(env);
        pulse.start("pulseaudio",
            {"--system=false", "--exit-idle-time=-1", "--disallow-exit", "-n", "--daemonize=no",
                "--use-pid-file=false",
                "--load=module-native-protocol-unix socket=" + runtime + "/native auth-anonymous=1",
                "--load=module-null-sink sink_name=vx_own"});
        const bool answers = waitFor(
            [&] {
                QProcess info;
                info.start("pactl", {"-s", server, "info"});
                return info.waitForFinished(5000) && info.exitCode() == 0;
            },
            15000);
        run("pactl", {"-s", server, "set-default-sink", "vx_own"});
        run("pactl", {"-s", server, "set-default-source", "vx_own.monitor"});
        return answers;
    };
    const auto stopServer = [&] {
        pulse.kill();
        pulse.waitForFinished();
    };
    const auto end = qScopeGuard(stopServer);
    ASSERT_TRUE(startServer()) << pulse.readAllStandardError().constData();
    const QString sound = tone(60);
    QProcess player;
    player.start("sh",
        {"-c",
            QStringLiteral("while :; do paplay --server='%1' --device=vx_own '%2' || sleep 0.2; "
                           "done")
                .arg(server, sound)});
    const auto endPlayer = qScopeGuard([&] {
        player.kill();
        player.waitForFinished();
    });

    app.setSetting("appLanguage", "en");
    app.environment().insert("PULSE_SERVER", server);
    ASSERT_TRUE(app.startAndWait());
    openWindowForShots();
    app.send("meeting:start\n");
    std::optional<QString> state
        = awaitRecording(QStringLiteral(R"(levels=\[me:[^\]]*them:)"), 30000);
    ASSERT_TRUE(state) << app.report().constData();
    // Real time passes by nature.
    QThread::msleep(3000);

    stopServer();
    // Each channel reconnects on its own: what the window says is awaited whole, the lines
    // that must be gone included.
    const auto says = [&](const QStringList& parts, const QString& gone = QString()) {
        return waitFor(
            [&] {
                state = awaitState("meeting phase=recording");
                return state && (gone.isEmpty() || !state->contains(gone))
                    && std::all_of(parts.begin(), parts.end(),
                        [&](const QString& part) { return state->contains(part); });
            },
            15000);
    };
    EXPECT_TRUE(says({"Microphone has no sound", "System audio has no sound"}))
        << state.value_or("-").toStdString();
    shot("live-sound-server-gone");
    QThread::msleep(4000);

    ASSERT_TRUE(startServer()) << pulse.readAllStandardError().constData();
    EXPECT_TRUE(says({"No sound from", "the sound server had stopped"}, "has no sound"))
        << state.value_or("-").toStdString();
    shot("live-sound-server-back");
    QThread::msleep(3000);
    ASSERT_TRUE(stopMeeting()) << app.report().constData();

    const QStringList folders = meetingFolders();
    ASSERT_EQ(folders.size(), 1);
    ASSERT_TRUE(converted(folders[0])) << QDir(folders[0]).entryList().join(' ').toStdString();
    const QJsonObject meeting = storedMeeting(folders[0]);
    const double duration = meeting.value("duration").toDouble();
    EXPECT_EQ(gapChannels(meeting, "soundServer"), (QSet<QString>{"me", "them"}));
    for (const QJsonValue& gap : meeting.value("soundGaps").toArray()) {
        // About four seconds gone, a few seconds in.
        EXPECT_GT(gap["from"].toDouble(), 2);
        EXPECT_GT(gap["to"].toDouble() - gap["from"].toDouble(), 3.5);
        EXPECT_LT(gap["to"].toDouble(), duration - 2);
    }
    expectSoundToTheEnd(folders[0], meeting, 0.5);
    app.send("meeting:review\n");
    shot("review-sound-server-gap");
}

// The disk fills during the meeting, and the program quits after the stop with the disk
// full to the last byte: the meeting keeps its record (its length and turns) and names
// the stretch of each channel's sound it could not keep.
TEST_F(MeetingApp, aQuitOnAFullDiskKeepsTheRecordAndNamesTheSoundLost)
{
    const QString data = app.path(QStringLiteral("data/Velmoratix"));
    if (const std::optional<QString> why = mountSmallFolder(data, 8))
        GTEST_SKIP() << why->toStdString();
    const auto unmount = qScopeGuard([&] { unmountSmallFolder(data); });
    app.setSetting("appLanguage", "en");
    ASSERT_TRUE(app.startAndWait());
    app.send("meeting:start\n");
    const auto recording = awaitState("meeting phase=recording");
    ASSERT_TRUE(recording && recording->startsWith("meeting phase=recording"))
        << app.report().constData();
    // Real time passes by nature: the disk fills to the last byte about halfway through;
    // then until the speech has become turns of text.
    QThread::msleep(4000);
    ASSERT_TRUE(fill(data + QStringLiteral("/filler")));
    ASSERT_TRUE(fill(data + QStringLiteral("/filler1")));
    QThread::msleep(4000);
    const std::optional<QString> spoken = awaitTurns();
    ASSERT_TRUE(spoken && spoken->contains(" turns=")) << spoken.value_or("-").toStdString();
    ASSERT_TRUE(stopMeeting()) << app.report().constData();
    const QStringList folders = meetingFolders();
    ASSERT_EQ(folders.size(), 1);
    // Not a byte left, then the quit.
    ASSERT_TRUE(fill(data + QStringLiteral("/filler2")));
    ASSERT_TRUE(fill(data + QStringLiteral("/filler3")));
    ASSERT_TRUE(app.stop(AppProcess::kSlowMs)) << app.report().constData();

    const QJsonObject meeting = storedMeeting(folders[0]);
    const double duration = meeting.value("duration").toDouble();
    const QJsonArray turns = meeting.value("turns").toArray();
    std::cout << "stored: " << duration << " s, " << turns.size() << " turns\n";
    EXPECT_GT(duration, 4);
    EXPECT_FALSE(turns.isEmpty());
    EXPECT_EQ(gapChannels(meeting, "disk"), (QSet<QString>{"me", "them"}));
    for (const QJsonValue& gap : meeting.value("soundGaps").toArray()) {
        EXPECT_NEAR(gap["to"].toDouble(), duration, 0.5);
        EXPECT_GT(gap["to"].toDouble() - gap["from"].toDouble(), 0.5);
    }
}

// A quit while someone is speaking keeps every word that was on screen: the open turns'
// text is stored as at a stop. The meeting's folder is left whole, without the room kept
// for its record, after the quit as after a stop.
TEST_F(MeetingApp, aQuitDuringSpeechKeepsTheWordsOnScreenAndLeavesNoRoomBehind)
{
    ASSERT_TRUE(app.startAndWait());
    // A stopped meeting first: its folder once its sound is converted.
    app.send("meeting:start\n");
    ASSERT_TRUE(awaitTurns()) << app.report().constData();
    ASSERT_TRUE(stopMeeting()) << app.report().constData();
    const QStringList stopped = meetingFolders();
    ASSERT_EQ(stopped.size(), 1);
    ASSERT_TRUE(converted(stopped[0]));
    const QStringList afterStop = QDir(stopped[0]).entryList(QDir::Files | QDir::Hidden);
    std::cout << "after the stop: " << afterStop.join(' ').toStdString() << "\n";
    EXPECT_FALSE(afterStop.contains(".room"));

    // Then one quit while its words are still unfinished on screen.
    app.send("meeting:start\n");
    // The other side's: the microphone hears the same sound, which the echo test drops.
    const QRegularExpression unfinished(QStringLiteral(R"(vol=\[(?:me:[^\]]*, )?them:([^\]]+))"));
    std::optional<QString> shown;
    ASSERT_TRUE(waitFor(
        [&] {
            shown = awaitState("meeting phase=recording");
            const QRegularExpressionMatch words
                = shown ? unfinished.match(*shown) : QRegularExpressionMatch();
            return words.hasMatch()
                && words.captured(1).split(' ', Qt::SkipEmptyParts).size() >= 10;
        },
        90000))
        << shown.value_or("-").toStdString();
    const QStringList onScreen
        = unfinished.match(*shown).captured(1).split(' ', Qt::SkipEmptyParts);
    std::cout << "on screen at the quit: " << shown->toStdString() << "\n";
    QElapsedTimer quitting;
    quitting.start();
    ASSERT_TRUE(app.stop(AppProcess::kSlowMs)) << app.report().constData();
    std::cout << "the quit took " << quitting.elapsed() << " ms\n";

    QStringList folders = meetingFolders();
    folders.removeAll(stopped[0]);
    ASSERT_EQ(folders.size(), 1);
    const QJsonObject meeting = storedMeeting(folders[0]);
    std::cout << "stored meeting of " << meeting.value("duration").toDouble() << " s\n"
              << app.report().constData() << "\n";
    QStringList stored;
    for (const QJsonValue& turn : meeting.value("turns").toArray()) {
        std::cout << "stored turn " << turn["channel"].toString().toStdString() << " "
                  << turn["start"].toDouble() << "-" << turn["end"].toDouble() << ": "
                  << turn["text"].toString().toStdString() << "\n";
        EXPECT_FALSE(turn["text"].toString().isEmpty());
        if (turn["channel"].toString() == "them")
            stored << turn["text"].toString().split(' ', Qt::SkipEmptyParts);
    }
    // The recogniser's last word on them may differ from what it showed, word for word:
    // as many are kept, give or take.
    EXPECT_GE(stored.size(), onScreen.size() / 2) << onScreen.join(' ').toStdString();
    const QStringList afterQuit = QDir(folders[0]).entryList(QDir::Files | QDir::Hidden);
    std::cout << "after the quit: " << afterQuit.join(' ').toStdString() << "\n";
    EXPECT_FALSE(afterQuit.contains(".room"));
}

// The data folder fills while a meeting records, then has room again: the meeting says it
// cannot be saved while that lasts, and no longer once it is over, while it records on.
TEST_F(MeetingApp, theDiskWarningGoesOnceTheDiskHasRoomAgain)
{
    const QString data = app.path(QStringLiteral("data/Velmoratix"));
    if (const std::optional<QString> why = mountSmallFolder(data, 4))
        GTEST_SKIP() << why->toStdString();
    const auto unmount = qScopeGuard([&] { unmountSmallFolder(data); });
    app.setSetting("appLanguage", "en");
    ASSERT_TRUE(app.startAndWait());
    openWindowForShots();
    app.send("meeting:start\n");
    ASSERT_TRUE(awaitTurns()) << app.report().constData();
    const QString filler = data + QStringLiteral("/filler");
    ASSERT_TRUE(fill(filler));
    const auto warned = awaitRecording(QStringLiteral("problems=\\[[^\\]]*can't be saved"));
    ASSERT_TRUE(warned) << app.report().constData();
    std::cout << "while full: " << warned->toStdString() << "\n";
    shot("live-disk-full");

    QFile::remove(filler);
    std::optional<QString> cleared;
    ASSERT_TRUE(waitFor(
        [&] {
            cleared = awaitState("meeting phase=recording");
            return cleared && cleared->startsWith("meeting phase=recording")
                && !cleared->contains("can't be saved");
        },
        60000))
        << cleared.value_or("-").toStdString();
    std::cout << "room again: " << cleared->toStdString() << "\n";
    shot("live-room-again");
    ASSERT_TRUE(stopMeeting());
    const auto idle = awaitState("meeting phase=idle");
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle->contains("can't be saved")) << idle->toStdString();
}

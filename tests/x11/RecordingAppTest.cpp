// Recording in the running program: started and stopped by the debug commands and the
// record hot key, each recording ending as a complete movie.
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace
{

class RecordingApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        ASSERT_TRUE(app.useOwnHomeAndRuntimeFolder());
        app.setSetting(QStringLiteral("onboarded"), true);
        app.enableCommands();
        ASSERT_TRUE(app.startAndWait()) << app.report().constData();
    }

    // The finished movies in the program's home (half-written ones are hidden files).
    QStringList movies() const
    {
        QStringList found;
        QDirIterator it(app.path("home"), {"*.mp4"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
    int ended()
    {
        const auto dump = app.dump();
        return dump ? int(std::count_if(dump->log.begin(), dump->log.end(),
                   [](const QString& line) { return line.startsWith("recording ended: "); }))
                    : -1;
    }
    // Waits for the `count`-th recording to end as a movie. A busy machine takes a while
    // to encode the pictures still queued when a recording stops.
    bool awaitMovies(int count)
    {
        return QTest::qWaitFor([&] { return ended() >= count && movies().size() >= count; }, 90000);
    }
    // The time the notch's recording clock shows, in seconds; nothing while it is hidden.
    std::optional<int> recordedSeconds()
    {
        static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d\\d)$"));
        const auto dump = app.dump();
        if (!dump)
            return std::nullopt;
        for (const DumpedWindow& w : dump->windows) {
            for (const QString& text : w.texts) {
                const QRegularExpressionMatch m = clock.match(text);
                if (w.visible && m.hasMatch())
                    return m.captured(1).toInt() * 60 + m.captured(2).toInt();
            }
        }
        return std::nullopt;
    }
    // Waits until the recording has run for `seconds` by the program's own clock (a second
    // is a few dozen pictures), however long the start took.
    bool letItRecord(int seconds = 1)
    {
        return QTest::qWaitFor(
            [&] { return recordedSeconds().value_or(0) >= seconds; }, 60000 + seconds * 1000);
    }

    AppProcess app;
};

} // namespace

TEST_F(RecordingApp, CommandsAndTheHotKeyStartAndStop)
{
    // "recfull" twice: the second request stops the first recording.
    ASSERT_TRUE(app.send("recfull\n"));
    ASSERT_TRUE(letItRecord()) << app.report().constData();
    EXPECT_EQ(movies().size(), 0);
    ASSERT_TRUE(app.send("recfull\n"));
    ASSERT_TRUE(awaitMovies(1)) << app.report().constData();

    // "recstop" stops one that "recfull" started.
    ASSERT_TRUE(app.send("recfull\n"));
    ASSERT_TRUE(letItRecord()) << app.report().constData();
    ASSERT_TRUE(app.send("recstop\n"));
    ASSERT_TRUE(awaitMovies(2)) << app.report().constData();

    // The hot key: pick the whole screen with Space, then the same key stops.
    ASSERT_TRUE(xdotool({"mousemove", "700", "500", "key", "alt+shift+3"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const auto dump = app.dump();
            return dump && dump->shows(QStringLiteral("SelectionView"));
        },
        30000))
        << app.report().constData();
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(letItRecord()) << app.report().constData();
    EXPECT_EQ(ended(), 2);
    ASSERT_TRUE(xdotool({"key", "alt+shift+3"}));
    ASSERT_TRUE(awaitMovies(3)) << app.report().constData();
    EXPECT_EQ(movies().size(), 3);
}

TEST_F(RecordingApp, ARecordingCutShortByAKillIsAMovieAfterTheNextStart)
{
    // Counted from the command: no picture can be older than that, while the log line
    // that says the recording started may be seen a while after it, on a busy machine.
    QElapsedTimer recorded;
    recorded.start();
    ASSERT_TRUE(app.send("recfull\n"));
    ASSERT_TRUE(app.awaitLogLine(QStringLiteral("recording started"), AppProcess::kSlowMs))
        << app.report().constData();
    // Four seconds by the program's own clock, however slowly the machine runs.
    ASSERT_TRUE(letItRecord(4)) << app.report().constData();
    const int shown = recordedSeconds().value_or(4);
    // Killed with no chance to finish: only the hidden file of the recording is left.
    ASSERT_EQ(app.process().state(), QProcess::Running) << app.report().constData();
    app.process().kill();
    ASSERT_TRUE(app.process().waitForFinished(AppProcess::kSlowMs));
    const double seconds = recorded.elapsed() / 1000.0;
    EXPECT_TRUE(movies().isEmpty());

    ASSERT_TRUE(app.startAndWait()) << app.report().constData();
    const auto line
        = app.awaitLogLine(QStringLiteral("recording recovered: "), AppProcess::kSlowMs);
    ASSERT_TRUE(line) << app.report().constData();
    const QString movie = line->mid(QStringLiteral("recording recovered: ").size());
    EXPECT_EQ(movies(), QStringList{movie});
    // Filed in the history as a recording stopped by hand is.
    const auto filed = [&] {
        QFile f(app.path("data/Velmoratix/clips.json"));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        for (const QJsonValue& clip : QJsonDocument::fromJson(f.readAll()).array())
            if (clip.toObject().value("filePaths").toArray().contains(movie))
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(filed, AppProcess::kSlowMs)) << app.report().constData();
    // Playable, and at most about two seconds short of what the program's clock showed;
    // never longer than the time that passed.
    QProcess probe;
    probe.start(
        "ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", movie});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const double length = probe.readAllStandardOutput().trimmed().toDouble();
    EXPECT_GT(length, shown - 2.0) << shown;
    EXPECT_LE(length, seconds + 1.0) << seconds;
    QProcess decode;
    decode.start("ffmpeg", {"-v", "error", "-i", movie, "-f", "null", "-"});
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().constData();
}

// A recording of the program itself: clicks on its own Settings window are logged as those
// on the desktop are, so that the editor zooms in on them too.
TEST_F(RecordingApp, ClicksOnTheProgramsOwnWindowsAreLogged)
{
    ASSERT_TRUE(app.send("settings\n"));
    QRect settings;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto dump = app.dump();
            if (!dump)
                return false;
            for (const DumpedWindow& w : dump->windows) {
                if (w.visible && w.className.contains(QStringLiteral("Settings"))) {
                    settings = w.frame;
                    return true;
                }
            }
            return false;
        },
        30000))
        << app.report().constData();
    const QPoint onSettings = settings.center();
    // Below the notch and away from the window.
    const QPoint onDesktop(settings.left() > 200 ? 100 : 1800, 1000);
    ASSERT_FALSE(settings.contains(onDesktop)) << settings.x() << ',' << settings.y();

    ASSERT_TRUE(app.send("recfull\n"));
    ASSERT_TRUE(letItRecord()) << app.report().constData();
    for (const QPoint at : {onSettings, onDesktop, onSettings}) {
        ASSERT_TRUE(
            xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    }
    ASSERT_TRUE(letItRecord(2)) << app.report().constData();
    ASSERT_TRUE(app.send("recstop\n"));
    ASSERT_TRUE(awaitMovies(1)) << app.report().constData();

    const QString data = app.environment().value(
        QStringLiteral("XDG_DATA_HOME"), app.path(QStringLiteral("home/.local/share")));
    const QStringList logs = QDir(data + QStringLiteral("/Velmoratix/clicks"))
                                 .entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1) << logs.join(' ').toStdString();
    QFile file(data + QStringLiteral("/Velmoratix/clicks/") + logs.front());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray clicks = QJsonDocument::fromJson(file.readAll()).object()["clicks"].toArray();
    ASSERT_EQ(clicks.size(), 3) << QJsonDocument(clicks).toJson().constData() << onSettings.x()
                                << ',' << onSettings.y() << ' ' << onDesktop.x() << ','
                                << onDesktop.y();
    // The whole 1920 × 1080 screen was recorded.
    const QPoint expected[] = {onSettings, onDesktop, onSettings};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject click = clicks[i].toObject();
        EXPECT_NEAR(click["x"].toDouble(), expected[i].x() / 1920.0, 1e-3) << i;
        EXPECT_NEAR(click["y"].toDouble(), expected[i].y() / 1080.0, 1e-3) << i;
    }
}

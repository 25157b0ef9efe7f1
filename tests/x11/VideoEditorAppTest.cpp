// The video editor in the real program: a recording opened through the debug channel,
// looked at on screen, and closed through the window manager.
#include "media/ClipFixture.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{

const QString kWindowClass = QStringLiteral("VideoEditorWindow");
// The widest border a window manager of the test session draws on each side.
constexpr int kMostBorder = 2;

// The share of pixels in `area` of `image` that are the editor's near-black background.
double darkShare(const QImage& image, const QRect& area)
{
    int dark = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4) {
        for (int x = area.left(); x <= area.right(); x += 4) {
            if (!image.valid(x, y))
                continue;
            ++all;
            if (image.pixelColor(x, y).lightness() < 40)
                ++dark;
        }
    }
    return all ? double(dark) / all : 0;
}

// The first shown editor window, once there is one.
std::optional<DumpedWindow> awaitEditor(AppProcess& app, int timeoutMs)
{
    std::optional<DumpedWindow> editor;
    waitUntil(
        [&] {
            const auto dump = app.dump();
            if (!dump || !dump->shows(kWindowClass))
                return false;
            editor = dump->shown(kWindowClass).front();
            return true;
        },
        timeoutMs);
    return editor;
}

// Starts the program with a home of its own, past the first-run window, taking commands.
::testing::AssertionResult startInOwnHome(AppProcess& app)
{
    if (!app.isValid() || !app.useOwnHomeAndRuntimeFolder())
        return ::testing::AssertionFailure() << "no home for the program";
    app.setSetting("onboarded", true);
    app.enableCommands();
    if (!app.startAndWait())
        return ::testing::AssertionFailure() << app.report().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(VideoEditorApp, OpensARecordingShowsItsPictureAndClosesCleanly)
{
    AppProcess app;
    ASSERT_TRUE(app.isValid());
    app.setSetting("onboarded", true);
    app.enableCommands();
    ASSERT_TRUE(app.startAndWait()) << app.report().toStdString();

    const QString movie = app.path("Recording 1.mp4");
    test::ClipSpec spec;
    spec.seconds = 3;
    spec.width = 1280;
    spec.height = 720;
    ASSERT_TRUE(test::writeClip(movie.toStdString(), spec));
    app.send("video:" + movie.toUtf8() + "\n");
    std::optional<QRect> frame;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            if (!dump || !dump->shows(kWindowClass))
                return false;
            frame = dump->shown(kWindowClass).front().frame;
            return true;
        },
        15000))
        << app.report().toStdString();
    // 94 % of the 1920 × 1080 screen, at most 1320 × 900. The dump gives the frame, which
    // takes in the window manager's border from the moment the manager has framed the
    // window; on a busy machine that may come before the first dump or after it.
    EXPECT_GE(frame->width(), 1320);
    EXPECT_LE(frame->width(), 1320 + 2 * kMostBorder);
    EXPECT_GE(frame->height(), 680);
    // The same file again raises the one window: the dump taken in the same turn as the
    // command shows what it made.
    const auto again = app.dump(30000, "video:" + movie.toUtf8() + "\n");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->shown(kWindowClass).size(), 1);

    // The picture of the paused first frame: red above, blue below, in the stage's box,
    // once the first frame has been decoded and drawn.
    const QString shot = QStringLiteral(VX_ARTIFACT_DIR "/video-editor-x11.png");
    QDir().mkpath(QStringLiteral(VX_ARTIFACT_DIR));
    const QRect window = *frame;
    // The toolbar is 52 high, the transport bar 48 and the timeline 291 under the stage; the
    // box sits in the stage left of the 339-wide inspector.
    const int stageHeight = window.height() - 52 - 48 - 291;
    const QPoint stageCentre(
        window.left() + (window.width() - 339) / 2, window.top() + 52 + stageHeight / 2);
    QImage screen;
    bool red = false;
    bool blue = false;
    waitUntil(
        [&] {
            screen = stillScreenshot(shot);
            red = blue = false;
            for (int dy = -120; dy <= 120 && !screen.isNull(); dy += 6) {
                const QColor c = screen.pixelColor(stageCentre + QPoint(0, dy));
                red = red || (c.red() > 150 && c.blue() < 90);
                blue = blue || (c.blue() > 150 && c.red() < 90);
            }
            return red && blue;
        },
        20000);
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(red && blue) << "no picture in the stage; see " << shot.toStdString();
    // The editor's dark look around the picture.
    EXPECT_GT(darkShare(screen, QRect(window.left() + 8, stageCentre.y() - 100, 40, 200)), 0.9);

    // Alt+F4 asks the window manager to close the window; the program goes on without it.
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")}),
        0);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            return dump && !dump->shows(kWindowClass);
        },
        10000));
    // Opened and closed at once, before its pictures and sound are read: whatever the
    // loading finishes later has no window to go to.
    app.send("video:" + movie.toUtf8() + "\n");
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto d = app.dump();
            return d && d->shows(kWindowClass);
        },
        15000));
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")}),
        0);
    QThread::msleep(3000);
    EXPECT_EQ(app.process().state(), QProcess::Running) << app.report().toStdString();
    const auto after = app.dump();
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->shows(kWindowClass));
}

TEST(VideoEditorApp, AFinishedRecordingOpensInTheEditor)
{
    AppProcess app;
    ASSERT_TRUE(startInOwnHome(app));
    ASSERT_TRUE(app.send("recfull\n"));
    QThread::msleep(1200);
    ASSERT_TRUE(app.send("recstop\n"));
    const std::optional<DumpedWindow> editor = awaitEditor(app, 20000);
    ASSERT_TRUE(editor) << app.report().toStdString();
    // The toolbar names the movie the recorder wrote (shortened in its middle when long).
    QDirIterator movies(app.path("home"), {"*.mp4"}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(movies.hasNext());
    const QString base = QFileInfo(movies.next()).completeBaseName();
    ASSERT_GE(base.size(), 6);
    EXPECT_TRUE(std::any_of(editor->texts.begin(), editor->texts.end(),
        [&](const QString& text) { return text.startsWith(base.left(6)); }))
        << base.toStdString() << " not in " << editor->texts.join(u'|').toStdString();
}

// An area recording 600 pixels wide, a width whose lines are no whole number of the
// converter's 16-pixel blocks, made as a user makes it: the record hot key, a drag, a few
// clicks, the hot key again. It opens in the editor, plays and exports, and the program
// is still running afterwards.
TEST(VideoEditorApp, A600By400AreaRecordingOpensPlaysAndExports)
{
    AppProcess app;
    ASSERT_TRUE(startInOwnHome(app));
    const auto xdotool = [](const QStringList& args) {
        return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
    };

    ASSERT_TRUE(xdotool({"mousemove", "100", "100", "key", "alt+shift+3"}));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            return dump && dump->shows(QStringLiteral("SelectionView"));
        },
        30000))
        << app.report().toStdString();
    ASSERT_TRUE(xdotool({"mousemove", "300", "200", "mousedown", "1", "mousemove", "600", "400",
        "mousemove", "900", "600", "mouseup", "1"}));
    ASSERT_TRUE(app.awaitLogLine(QStringLiteral("recording started"), 30000))
        << app.report().toStdString();
    for (const char* x : {"400", "600", "800"})
        ASSERT_TRUE(xdotool({"mousemove", x, "450", "click", "1"}));
    ASSERT_TRUE(xdotool({"key", "alt+shift+3"}));

    std::optional<DumpedWindow> editor = awaitEditor(app, 60000);
    ASSERT_TRUE(editor) << app.report().toStdString();
    QDirIterator movies(app.path("home"), {"*.mp4"}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(movies.hasNext());
    QProcess probe;
    probe.start("ffprobe",
        {"-v", "error", "-select_streams", "v", "-show_entries", "stream=width,height", "-of",
            "csv=p=0", movies.next()});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "600,400");

    // The transport's times, paused at the start: the playhead's and the length.
    static const QRegularExpression time(QStringLiteral("^\\d+:\\d\\d\\.\\d$"));
    const auto times = [&](const DumpedWindow& w) {
        QSet<QString> found;
        for (const QString& text : w.texts)
            if (time.match(text).hasMatch())
                found.insert(text);
        return found;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            if (!dump || !dump->shows(kWindowClass))
                return false;
            editor = dump->shown(kWindowClass).front();
            return times(*editor).contains(QStringLiteral("0:00.0")) && times(*editor).size() == 2;
        },
        30000))
        << editor->texts.join(u'|').toStdString();
    const QSet<QString> paused = times(*editor);
    // The editor opens with the keyboard; Space plays.
    ASSERT_TRUE(xdotool({"key", "space"}));
    // Playing: the playhead's time moves on.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            return dump && dump->shows(kWindowClass)
                && !paused.contains(times(dump->shown(kWindowClass).front()));
        },
        30000))
        << app.report().toStdString();

    ASSERT_TRUE(app.send("videosave:balanced\n"));
    const auto saved = app.awaitLogLine(QStringLiteral("videosave balanced -> "), 120000);
    ASSERT_TRUE(saved) << app.report().toStdString();
    EXPECT_FALSE(saved->contains(QStringLiteral("-> nil"))) << saved->toStdString();
    EXPECT_FALSE(saved->endsWith(QStringLiteral(" -1 bytes"))) << saved->toStdString();

    EXPECT_EQ(app.process().state(), QProcess::Running) << app.report().toStdString();
    const auto after = app.dump();
    ASSERT_TRUE(after) << app.report().toStdString();
    EXPECT_TRUE(after->shows(kWindowClass));
}

// The capture bar and the notch's capture page in the running program on a real X server:
// the debug command and the hot key show the bar near the top centre with the keyboard,
// a tile starts its capture, and screenshots of both are kept beside the build.
#include "ClipFixture.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class CaptureBarX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        app.setSetting(QStringLiteral("onboarded"), true);
        app.enableCommands();

        // A capture of each kind in the recent strip, in folders of the test's own.
        const QString pictures = app.path("pictures");
        const QString videos = app.path("videos");
        ASSERT_TRUE(QDir().mkpath(app.path("config")));
        QFile dirs(app.path("config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write(QStringLiteral("XDG_PICTURES_DIR=\"%1\"\nXDG_VIDEOS_DIR=\"%2\"\n")
                       .arg(pictures, videos)
                       .toUtf8());
        dirs.close();
        const QString shots = pictures + "/Velmoratix";
        const QString movies = videos + "/Velmoratix";
        ASSERT_TRUE(QDir().mkpath(shots) && QDir().mkpath(movies));
        QImage shot(640, 400, QImage::Format_RGB32);
        shot.fill(QColor(0x2e, 0x8b, 0x57));
        ASSERT_TRUE(shot.save(QDir(shots).filePath("Screenshot 1.png")));
        ASSERT_TRUE(test::writeClip(
            QDir(movies).filePath("Screen Recording 1.mp4").toStdString(), {.seconds = 1}));

        // Xvfb's root is black like the bar: a grey desktop shows its outline.
        QImage grey(64, 64, QImage::Format_RGB32);
        grey.fill(QColor(0x7f, 0x8f, 0xa6));
        ASSERT_TRUE(grey.save(app.path("desktop.png")));
        QProcess::execute("display", {"-window", "root", app.path("desktop.png")});

        ASSERT_TRUE(app.startAndWait({}, 60000)) << app.report().constData();
        available = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void TearDown() override { EXPECT_TRUE(app.stop()) << app.report().constData(); }

    // The bar's frame once it shows, or an empty rectangle.
    QRect awaitBar(bool* key = nullptr)
    {
        QRect frame;
        waitUntil(
            [&] {
                const auto dump = app.dump();
                const auto bars = dump ? dump->shown("CaptureBarPanel") : QList<DumpedWindow>();
                if (bars.isEmpty())
                    return false;
                frame = bars.first().frame;
                if (key)
                    *key = bars.first().key;
                return !key || *key;
            },
            60000);
        return frame;
    }
    bool barGone()
    {
        return waitUntil(
            [&] {
                const auto dump = app.dump();
                return dump && !dump->shows("CaptureBarPanel");
            },
            60000);
    }
    static QImage artefact(const QString& name)
    {
        QDir().mkpath(VX_ARTIFACT_DIR);
        return stillScreenshot(QDir(VX_ARTIFACT_DIR).filePath(name));
    }

    AppProcess app;
    QRect available;
};

TEST_F(CaptureBarX11Test, CommandShowsTheBarAndTheAreaTileStartsTheSelector)
{
    ASSERT_TRUE(app.send("capturebar\n"));
    bool key = false;
    const QRect bar = awaitBar(&key);
    ASSERT_FALSE(bar.isEmpty()) << app.report().constData();
    EXPECT_TRUE(key) << "the bar needs the keyboard for Esc";
    EXPECT_EQ(bar.top(), available.top() + 70);
    EXPECT_LE(std::abs(bar.center().x() - available.center().x()), 1);

    const QImage shot = artefact("capture-bar.png");
    ASSERT_FALSE(shot.isNull());
    // The bar's dark body, on the grey desktop.
    const QColor body = shot.pixelColor(bar.center().x(), bar.top() + 4);
    EXPECT_LT(body.value(), 60) << body.name().toStdString();
    EXPECT_GT(shot.pixelColor(bar.center().x(), bar.top() - 4).value(), 100);

    // The first tile, the area capture: the bar goes, then the selector comes.
    const QPoint area(bar.left() + 12 + 39, bar.bottom() - 10 - 38);
    ASSERT_TRUE(
        xdotool({"mousemove", QString::number(area.x()), QString::number(area.y()), "click", "1"}));
    EXPECT_TRUE(barGone());
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            return dump && dump->shows("SelectionView");
        },
        60000))
        << app.report().constData();
    ASSERT_TRUE(xdotool({"key", "Escape"}));
}

TEST_F(CaptureBarX11Test, HotKeyAndEscOpenAndCloseTheBar)
{
    ASSERT_TRUE(xdotool({"mousemove", "400", "600", "key", "alt+shift+5"}));
    ASSERT_FALSE(awaitBar().isEmpty()) << app.report().constData();
    ASSERT_TRUE(xdotool({"key", "alt+shift+5"}));
    EXPECT_TRUE(barGone());

    ASSERT_TRUE(app.send("capturebar\n"));
    bool key = false;
    ASSERT_FALSE(awaitBar(&key).isEmpty());
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(barGone());
}

TEST_F(CaptureBarX11Test, CapturePageShowsItsButtonsLinksAndRecentFiles)
{
    ASSERT_TRUE(app.send("notch:capture\n"));
    QStringList texts;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            if (!dump)
                return false;
            texts.clear();
            for (const DumpedWindow& window : dump->shown("FloatingPanel"))
                texts += window.texts;
            return texts.join('\n').contains("Alt+Shift+5");
        },
        60000))
        << texts.join('\n').toStdString() << app.report().constData();
    // Give the thumbnails their pictures before the screenshot.
    QTest::qWait(1500);
    EXPECT_FALSE(artefact("capture-tab.png").isNull());
}

} // namespace

// A screen that changes size (here to 1280×720) keeps the open bar at its top centre,
// inside the screen, as the notch and its toasts are.
TEST_F(CaptureBarX11Test, TheBarFollowsAScreenThatChangesSize)
{
    ASSERT_TRUE(app.send("capturebar\n"));
    const QRect before = awaitBar();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.center().x(), available.center().x());
    const auto xrandr
        = [](const QStringList& arguments) { return QProcess::execute("xrandr", arguments) == 0; };
    // Back to the session's size whatever happens, for the tests after this one.
    const auto restore = qScopeGuard([&] {
        xrandr({"--output", "screen", "--mode", "1920x1080"});
    });
    xrandr({"--newmode", "1280x720", "74.25", "1280", "1390", "1430", "1650", "720", "725", "730",
        "750"});
    xrandr({"--addmode", "screen", "1280x720"});
    ASSERT_TRUE(xrandr({"--output", "screen", "--mode", "1280x720"}));
    QRect after;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            const auto bars = dump ? dump->shown("CaptureBarPanel") : QList<DumpedWindow>();
            after = bars.isEmpty() ? QRect() : bars.first().frame;
            return !after.isEmpty() && after.right() < 1280;
        },
        60000))
        << "the bar stayed at " << after.x() << "," << after.y();
    artefact("capture-bar-1280x720.png");
    EXPECT_LE(qAbs(after.center().x() - 640), 1);
    EXPECT_EQ(after.top(), before.top());
}

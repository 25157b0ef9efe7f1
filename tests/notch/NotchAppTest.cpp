#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

// The program in the test session, driven through its debug channel and looked at through
// its window dumps and screenshots of the whole screen.
class NotchApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        app.enableCommands();
        // A returning user: no first-run window over the panel.
        app.setSetting("onboarded", true);

        // Xvfb's root is black, like the panel: a grey desktop shows the panel's outline.
        const QImage grey = solid(kDesktop);
        ASSERT_TRUE(grey.save(app.path("desktop.png")));
        QProcess::execute("display", {"-window", "root", app.path("desktop.png")});

        screen = QGuiApplication::primaryScreen()->geometry();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        notchHeight = qBound(24, available.top() - screen.top(), 26);

        // A window of the desktop's colour under the whole expanded panel, counting the
        // clicks that reach it.
        probe.setWindowFlags(Qt::FramelessWindowHint);
        probe.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, kDesktop);
        probe.setPalette(palette);
        probe.setGeometry(topCentre(800, 400));
        probe.installEventFilter(&clicks);
        probe.show();
        ASSERT_TRUE(waitUntil(
            [&] { return probe.isVisible() && probe.pos() == topCentre(800, 400).topLeft(); }));
    }
    void TearDown() override
    {
        if (xclip.state() != QProcess::NotRunning) {
            xclip.terminate();
            xclip.waitForFinished(5000);
        }
        EXPECT_TRUE(app.stop()) << app.report().constData();
    }

    static QImage solid(QColor color)
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }
    void send(const QByteArray& lines) { ASSERT_TRUE(app.send(lines)); }
    // The notch panel's frame in a window dump taken now, and whether it had the
    // keyboard.
    QRect panelFrame(bool* key = nullptr)
    {
        const auto dump = app.dump();
        const QList<DumpedWindow> panels
            = dump ? dump->shown("FloatingPanel") : QList<DumpedWindow>();
        if (panels.isEmpty())
            return {};
        if (key)
            *key = panels.first().key;
        return panels.first().frame;
    }
    QRect topCentre(int w, int h) const
    {
        return {screen.x() + (screen.width() - w) / 2, screen.y(), w, h};
    }
    // The whole screen once its animations have settled, kept beside the test's build as
    // `name`.
    static QImage screenshot(const QString& name)
    {
        QDir().mkpath(VX_ARTIFACT_DIR);
        return stillScreenshot(QDir(VX_ARTIFACT_DIR).filePath(name));
    }
    bool looksLikeDesktop(QRgb pixel) const { return QColor(pixel) == kDesktop; }
    // A real click of the first button at a point of the screen.
    static void clickAt(QPoint p)
    {
        QProcess::execute(
            "xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    // Whether the next click at `p` goes through the panel to the window below.
    bool clickReachesBelow(QPoint p)
    {
        const int before = clicks.count;
        clickAt(p);
        return waitUntil([&] { return clicks.count > before; }, 2000);
    }

    struct ClickCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::MouseButtonPress;
            return false;
        }
    };

    static inline const QColor kDesktop{0x7f, 0x8f, 0xa6};
    AppProcess app;
    QProcess xclip;
    QWidget probe;
    ClickCounter clicks;
    QRect screen;
    int notchHeight = 24;
};

} // namespace

TEST_F(NotchApp, OpensCollapsesAndToastsAtTheTopCentre)
{
    ASSERT_TRUE(app.start());
    const QRect collapsed = topCentre(150 + 12 + 60, notchHeight + 30);
    ASSERT_TRUE(waitUntil([&] { return panelFrame() == collapsed; }, 10000)) << "never started";
    // The bare notch lets clicks through to what lies below.
    EXPECT_TRUE(clickReachesBelow({screen.center().x(), 5}));

    send("notch:clipboard\n");
    const QRect expanded = topCentre(780, 348);
    bool key = true;
    ASSERT_TRUE(waitUntil([&] { return panelFrame(&key) == expanded; }));
    // Opened from a script, it leaves the keyboard where it was.
    EXPECT_FALSE(key);
    const QImage open = screenshot("notch-expanded.png");
    ASSERT_FALSE(open.isNull());
    // Black inside the silhouette; the desktop shows through the shadow margin, which
    // is cut away without a compositor.
    EXPECT_EQ(QColor(open.pixel(screen.center().x(), 150)), QColor(Qt::black));
    EXPECT_EQ(QColor(open.pixel(expanded.left() + 50, 300)), QColor(Qt::black));
    EXPECT_TRUE(looksLikeDesktop(open.pixel(expanded.left() + 10, 100)));
    EXPECT_TRUE(looksLikeDesktop(open.pixel(screen.center().x(), expanded.bottom() - 5)));
    // The silhouette takes clicks; the margin lets them through, and a click there is a
    // click outside the panel, which closes it.
    EXPECT_FALSE(clickReachesBelow({screen.center().x(), 150}));
    EXPECT_TRUE(clickReachesBelow({expanded.left() + 10, 100}));
    EXPECT_TRUE(waitUntil([&] { return panelFrame() == collapsed; }, 3000));

    // The window keeps its size while the shape shrinks, then follows.
    send("notch:clipboard\n");
    ASSERT_TRUE(waitUntil([&] { return panelFrame() == expanded; }));
    // The dump is asked for with the collapse, so that both run in the same turn.
    const auto justCollapsed = app.dump(5000, "collapse\n");
    ASSERT_TRUE(justCollapsed);
    ASSERT_FALSE(justCollapsed->shown("FloatingPanel").isEmpty());
    EXPECT_EQ(justCollapsed->shown("FloatingPanel").first().frame, expanded);
    EXPECT_TRUE(waitUntil([&] { return panelFrame() == collapsed; }, 3000));

    // A copy in another program toasts.
    xclip.start("xclip", {"-selection", "clipboard", "-quiet"});
    ASSERT_TRUE(xclip.waitForStarted(5000));
    xclip.write("hello from xclip");
    xclip.closeWriteChannel();
    const QRect toast = topCentre(460 + 60, notchHeight + 50 + 30);
    ASSERT_TRUE(waitUntil([&] { return panelFrame() == toast; }, 3000));
    // The mouse on the toast keeps it open for as long as the test looks at it.
    const QPoint deleteButton(toast.left() + 30 + 460 - 12 - 8 - 25, notchHeight + 22);
    QProcess::execute("xdotool",
        {"mousemove", QString::number(deleteButton.x()), QString::number(deleteButton.y())});
    const QImage toasted = screenshot("notch-toast.png");
    ASSERT_FALSE(toasted.isNull());
    // The green check badge sits at the row's left, below the notch.
    const QRect row(toast.left() + 30 + 12 + 8, notchHeight, 24, 44);
    bool green = false;
    for (int x = row.left(); x < row.right(); ++x) {
        const QColor c(toasted.pixel(x, row.center().y()));
        green = green || (c.green() > 100 && c.green() > 2 * c.red());
    }
    EXPECT_TRUE(green);
    EXPECT_TRUE(looksLikeDesktop(toasted.pixel(toast.left() + 10, 60)));

    // The first click on the toast's delete button, the rightmost, acts: with the mouse
    // still on it, nothing else closes the toast.
    EXPECT_EQ(panelFrame(), toast);
    clickAt(deleteButton);
    ASSERT_TRUE(waitUntil([&] { return panelFrame() == collapsed; }, 5000));
    EXPECT_EQ(clicks.count, 2);
    // And the clip is gone from the history file once it is saved.
    const QString history = app.path("data/Velmoratix/clips.json");
    EXPECT_TRUE(waitUntil([&] {
        QFile f(history);
        return f.open(QIODevice::ReadOnly) && !f.readAll().contains("hello from xclip");
    }));

    // Opening the translate tab takes the keyboard, as a hot key would; collapsing gives it
    // back and leaves the notch shown.
    send("translate:\n");
    EXPECT_TRUE(waitUntil([&] { return panelFrame(&key) == expanded && key; }));
    send("collapse\n");
    ASSERT_TRUE(waitUntil([&] { return panelFrame(&key) == collapsed; }));
    EXPECT_FALSE(key);
}

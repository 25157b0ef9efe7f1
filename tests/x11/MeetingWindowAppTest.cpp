#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "x11/SelectionFixtureProcess.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{

QString output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Starts the program past its onboarding and sends it the demo meeting.
void startDemo(AppProcess& app)
{
    ASSERT_TRUE(app.isValid());
    app.setSetting("onboarded", true);
    app.enableCommands();
    ASSERT_TRUE(app.startAndWait({}, 30000)) << app.report().constData();
    ASSERT_TRUE(app.send("meeting:demo\n"));
}

} // namespace

// The demo command opens the meeting window: on top, on every desktop, and without
// taking the keyboard from the program in front.
TEST(MeetingWindowApp, DemoShowsThePanelInFrontAndGivesItTheKeyboard)
{
    SelectionFixtureProcess front;
    ASSERT_TRUE(front.start());
    const QString frontWindow = output("xdotool", {"getactivewindow"});
    ASSERT_FALSE(frontWindow.isEmpty());

    AppProcess app;
    ASSERT_NO_FATAL_FAILURE(startDemo(app));

    std::optional<WindowDump> dump;
    ASSERT_TRUE(waitUntil(
        [&] {
            dump = app.dump();
            return dump && dump->shows("MeetingPanel");
        },
        10000))
        << app.report().constData();
    const DumpedWindow panel = dump->shown("MeetingPanel").first();
    EXPECT_EQ(panel.frame.width(), 440);
    // The Xvfb screen is 1080 high: the tallest panel, in the top right corner.
    EXPECT_EQ(panel.frame.height(), 820);
    EXPECT_GT(panel.frame.left(), 1920 / 2);

    // The program's shown window whose title is the meeting window's.
    QString window;
    const QString candidates = output("xdotool",
        {"search", "--onlyvisible", "--pid", QString::number(app.process().processId())});
    for (const QString& id : candidates.split('\n', Qt::SkipEmptyParts)) {
        const QString name = output("xprop", {"-id", id, "_NET_WM_NAME"});
        if (name.contains(panel.title) && !panel.title.isEmpty())
            window = id;
    }
    ASSERT_FALSE(window.isEmpty());
    const QString props = output("xprop", {"-id", window, "_NET_WM_DESKTOP", "_NET_WM_STATE"});
    EXPECT_TRUE(props.contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295")) << props.toStdString();
    EXPECT_TRUE(props.contains("_NET_WM_STATE_ABOVE")) << props.toStdString();
    // Openbox keeps no sticky state of its own: the desktop above is its whole answer.
    // The meeting window takes the keyboard from the program in front, so that Escape
    // and the setup's keys work at once.
    EXPECT_TRUE(waitUntil([&] { return output("xdotool", {"getactivewindow"}) == window; }, 10000))
        << "active: " << output("xdotool", {"getactivewindow"}).toStdString() << " was "
        << frontWindow.toStdString();

    QDir().mkpath(VX_ARTIFACT_DIR);
    const QImage screen = stillScreenshot(VX_ARTIFACT_DIR "/meeting-window.png");
    ASSERT_FALSE(screen.isNull());
    // The panel's dark background, away from its title bar and edges.
    const QColor inside = screen.pixelColor(panel.frame.center());
    EXPECT_LE(inside.red(), 24) << inside.name().toStdString();
    EXPECT_LE(inside.blue(), 26) << inside.name().toStdString();
    EXPECT_GE(inside.red(), 12) << inside.name().toStdString();
}

// The demo records in the live view: its title, the transcript and the End button; stopping
// it brings the review of a meeting that was never written.
TEST(MeetingWindowApp, DemoRecordsLiveUntilStopped)
{
    AppProcess app;
    ASSERT_NO_FATAL_FAILURE(startDemo(app));

    const auto panelTexts = [&](const QString& wanted) {
        std::optional<QStringList> found;
        waitUntil(
            [&] {
                const std::optional<WindowDump> dump = app.dump();
                if (!dump || !dump->shows("MeetingPanel"))
                    return false;
                const QStringList texts = dump->shown("MeetingPanel").first().texts;
                if (!texts.contains(wanted))
                    return false;
                found = texts;
                return true;
            },
            10000);
        return found;
    };
    const std::optional<QStringList> live = panelTexts("Họp Zoom · Kế hoạch ra mắt");
    ASSERT_TRUE(live) << app.report().constData();
    EXPECT_TRUE(live->contains("End")) << live->join(" | ").toStdString();

    QDir().mkpath(VX_ARTIFACT_DIR);
    EXPECT_FALSE(stillScreenshot(VX_ARTIFACT_DIR "/meeting-live.png").isNull());

    ASSERT_TRUE(app.send("meeting:stop\n"));
    const std::optional<QStringList> review = panelTexts("This meeting couldn't be found.");
    ASSERT_TRUE(review) << app.report().constData();
    EXPECT_FALSE(review->contains("End"));
}

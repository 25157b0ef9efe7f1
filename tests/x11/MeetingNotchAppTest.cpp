#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace
{

const QString kTitle = QStringLiteral("Họp Zoom · Kế hoạch ra mắt");
const QString kLastWords
    = QStringLiteral("Ok vậy chốt thứ Hai tuần sau. Lan gửi bản nháp video trước thứ Sáu");

// The shown notch panel of a dump, if any.
std::optional<DumpedWindow> notchOf(const WindowDump& dump)
{
    for (const DumpedWindow& window : dump.shown(QStringLiteral("FloatingPanel"))) {
        if (window.objectName == QLatin1String("NotchPanel"))
            return window;
    }
    return std::nullopt;
}

bool showsText(const DumpedWindow& window, const QString& part)
{
    for (const QString& text : window.texts) {
        if (text.contains(part))
            return true;
    }
    return false;
}

// The screen once it has stopped changing (the notch springs between its looks), kept
// whole, and the part a window covers, kept beside it for the developer to look at.
QImage keep(const QRect& frame, const QString& name)
{
    const QImage screen = stillScreenshot(QStringLiteral(VX_ARTIFACT_DIR "/screen-") + name);
    if (screen.isNull())
        return {};
    const QImage part = screen.copy(frame);
    part.save(QStringLiteral(VX_ARTIFACT_DIR "/") + name);
    return part;
}

// Pixels of the meeting red (the dot and the End capsule) in a band of columns.
int redPixels(const QImage& image, int fromX, int toX)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = std::max(0, fromX); x < std::min(image.width(), toX); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 130 && c.blue() < 130)
                ++count;
        }
    }
    return count;
}

} // namespace

// The demo meeting as the notch and the meeting window show it: the live page, the pill
// beside the notch and the notch's meeting tab; stopping it brings the notch back to rest.
TEST(MeetingNotchApp, DemoShowsTheLivePagePillAndTabUntilStopped)
{
    AppProcess app;
    ASSERT_TRUE(app.isValid());
    app.setSetting("onboarded", true);
    app.enableCommands();
    ASSERT_TRUE(app.startAndWait({}, 30000)) << app.report().constData();
    QDir().mkpath(VX_ARTIFACT_DIR);

    ASSERT_TRUE(app.send("meeting:demo\n"));
    std::optional<WindowDump> dump;
    std::optional<DumpedWindow> notch;
    // The panel is up and the collapsed notch has grown its pill (the clock shows).
    const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d$"));
    ASSERT_TRUE(waitUntil(
        [&] {
            dump = app.dump();
            if (!dump || !dump->shows("MeetingPanel"))
                return false;
            notch = notchOf(*dump);
            return notch && !notch->texts.filter(clock).isEmpty();
        },
        15000))
        << app.report().constData() << (dump ? dump->text.toStdString() : "");

    const DumpedWindow panel = dump->shown("MeetingPanel").first();
    const QImage live = keep(panel.frame, QStringLiteral("meeting-demo-live.png"));
    ASSERT_FALSE(live.isNull());
    EXPECT_TRUE(showsText(panel, kTitle)) << panel.texts.join(" | ").toStdString();

    // The pill: the red dot left of the camera notch and the red End capsule right of it,
    // the notch panel centred on the screen's top edge.
    const QImage pill = keep(notch->frame, QStringLiteral("meeting-demo-pill.png"));
    ASSERT_FALSE(pill.isNull());
    EXPECT_EQ(notch->frame.top(), 0);
    EXPECT_NEAR(notch->frame.center().x(), 1920 / 2, 2);
    EXPECT_GT(notch->frame.width(), 190 + 150);
    EXPECT_GT(redPixels(pill, 0, pill.width() / 2 - 75), 20);
    EXPECT_GT(redPixels(pill, pill.width() / 2 + 75, pill.width()), 100);

    // The notch's meeting tab: the latest words and who said them.
    ASSERT_TRUE(app.send("notch:meeting\n"));
    ASSERT_TRUE(waitUntil(
        [&] {
            dump = app.dump();
            notch = dump ? notchOf(*dump) : std::nullopt;
            return notch && showsText(*notch, kLastWords) && notch->frame.height() > 200;
        },
        10000))
        << (dump ? dump->text.toStdString() : "");
    EXPECT_TRUE(showsText(*notch, QStringLiteral("Anh Nam")));
    EXPECT_TRUE(showsText(*notch, kTitle));
    const QImage tab = keep(notch->frame, QStringLiteral("meeting-demo-notch-tab.png"));
    ASSERT_FALSE(tab.isNull());
    // The End button's red in the left column.
    EXPECT_GT(redPixels(tab, 0, tab.width() / 2), 100);

    // Stopped: idle again, and the notch no longer shows the meeting.
    ASSERT_TRUE(app.send("collapse:\nmeeting:stop\n"));
    std::optional<QString> state;
    EXPECT_TRUE(waitUntil(
        [&] {
            app.send("meeting:state\n");
            state = app.awaitLogLine(QStringLiteral("meeting phase="), 3000);
            return state && state->startsWith("meeting phase=idle")
                && state->contains("notchMeeting=false");
        },
        15000))
        << (state ? state->toStdString() : "no state line");
}

// The image editor in the real program, driven through the debug channel: the sample
// annotations written as a picture, and the smart actions logged in turn.
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace
{

constexpr int kWidth = 800;
constexpr int kHeight = 500;

// A light page with a dark box where the eraser sweeps (60 % to 95 % across, 59 % to
// 79 % down) and a dark band below it.
QImage page()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(245, 245, 240));
    QPainter p(&image);
    p.fillRect(QRect(520, 310, 200, 60), QColor(30, 30, 40));
    p.fillRect(QRect(0, 440, kWidth, 40), QColor(40, 40, 50));
    return image;
}

// Some pixel within `radius` of `at` passes `test`.
bool near(const QImage& image, QPoint at, int radius, const std::function<bool(QColor)>& test)
{
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (image.valid(x, y) && test(image.pixelColor(x, y)))
                return true;
    return false;
}

class EditorApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        app.setSetting("onboarded", true);
        app.enableCommands();
        ASSERT_TRUE(app.startAndWait()) << app.report().toStdString();
        const QString source = app.path("page.png");
        ASSERT_TRUE(page().save(source));
        app.send("editor:" + source.toUtf8() + "\n");
        // Opening a file belongs to the capture flows; without them there is nothing to
        // annotate.
        const bool opened = waitUntil(
            [&] {
                const auto dump = app.dump();
                return app.errors().contains("unknown command editor")
                    || (dump && dump->shows(QStringLiteral("EditorWindow")));
            },
            15000);
        ASSERT_TRUE(opened) << app.report().toStdString()
                            << (app.dump() ? app.dump()->text.toStdString() : "no dump");
        if (app.errors().contains("unknown command editor"))
            GTEST_SKIP() << "this build has no \"editor\" command to open a picture with";
    }

    AppProcess app;
};

} // namespace

TEST_F(EditorApp, AnnotateWritesTheSampleAnnotationsOnTheirBackdrop)
{
    const QString out = app.path("annotated.png");
    app.send("annotate:" + out.toUtf8() + "\n");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }, 10000)) << app.report().toStdString();
    const QImage image(out);
    // The backdrop's margin: 7 % of the longer side on every side.
    const int pad = qRound(kWidth * 0.07);
    ASSERT_EQ(image.size(), QSize(kWidth + 2 * pad, kHeight + 2 * pad));
    // The first preset's gradient starts blue-violet in the top-left corner.
    const QColor corner = image.pixelColor(4, 4);
    EXPECT_GT(corner.blue(), corner.red() + 80) << corner.name().toStdString();
    // The red frame's left edge at 66 % of the width, 10 % to 17 % down.
    EXPECT_TRUE(near(image, QPoint(pad + int(0.66 * kWidth), pad + int(0.13 * kHeight)), 3,
        [](QColor c) { return c.red() > 170 && c.green() < 110; }));
    // Outside the spotlight (below 45 % of the height) the page is dimmed.
    const QColor dimmed = image.pixelColor(pad + 740, pad + 290);
    EXPECT_LT(dimmed.lightness(), 200) << dimmed.name().toStdString();
    // Inside it, away from every mark, the page keeps its colour.
    const QColor clear = image.pixelColor(pad + 150, pad + 40);
    EXPECT_GT(clear.lightness(), 225) << clear.name().toStdString();

    // VX_TEST_SCREENSHOT=<file.png> keeps a picture of the screen with the editor, to look at.
    const QString screenshot = qEnvironmentVariable("VX_TEST_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        // Once the window has repainted with its annotations and backdrop.
        EXPECT_FALSE(stillScreenshot(screenshot).isNull());
    }
}

TEST_F(EditorApp, SmartActionsLogEachStepAndWriteAtTheEnd)
{
    const QString out = app.path("smart.png");
    app.send("annotsmart:backdrop+erase," + out.toUtf8() + "\n");
    QStringList log;
    ASSERT_TRUE(app.awaitLogLine(QStringLiteral("annotsmart erase -> "), 10000, &log))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("annotsmart backdrop -> 0 annots, toast=-")))
        << log.join(u'\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }, 10000));
    // The dark box is filled from the light page around it; the band below stays.
    const QImage image(out);
    const int pad = qRound(kWidth * 0.07);
    EXPECT_EQ(image.size(), QSize(kWidth + 2 * pad, kHeight + 2 * pad));
    EXPECT_GT(image.pixelColor(pad + 620, pad + 340).lightness(), 200);
    EXPECT_LT(image.pixelColor(pad + 620, pad + 460).lightness(), 80);
}

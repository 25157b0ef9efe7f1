#include "capture/PinnedImageWindow.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

struct PlaceCase {
    QSize pixels;
    qreal scale;
    QRectF available;
    QRectF expected;
};

TEST(PinnedImageWindow, OpensAtMostHalfWideAndSixtyPercentHighNearTheTopRight)
{
    const PlaceCase cases[] = {
        // 1440 × 900 points, halved by the width limit, 30 in from the top right.
        {{2880, 1800}, 2, {0, 25, 1440, 875}, {1440 - 720 - 30, 25 + 30, 720, 450}},
        // Small pictures are never enlarged.
        {{200, 100}, 2, {0, 0, 1440, 875}, {1440 - 100 - 30, 30, 100, 50}},
        // A tall one is held by the height limit: 0.6 × 600 / 1000.
        {{400, 1000}, 1, {100, 0, 800, 600}, {900 - 144 - 30, 30, 144, 360}},
    };
    for (const auto& c : cases) {
        const QRectF frame = PinnedImageWindow::initialFrame(c.pixels, c.scale, c.available);
        EXPECT_NEAR(frame.x(), c.expected.x(), 1e-6) << c.pixels.width();
        EXPECT_NEAR(frame.y(), c.expected.y(), 1e-6) << c.pixels.width();
        EXPECT_NEAR(frame.width(), c.expected.width(), 1e-6) << c.pixels.width();
        EXPECT_NEAR(frame.height(), c.expected.height(), 1e-6) << c.pixels.width();
    }
}

TEST(PinnedImageWindow, OpensClearOfTheProgramsWindowsOrElseOfTheirControls)
{
    const QRectF screen(0, 0, 1920, 1080);
    const QRectF home = PinnedImageWindow::initialFrame({600, 400}, 1, screen);
    ASSERT_EQ(home, QRectF(1290, 30, 600, 400));
    // An editor in the middle of the screen, its buttons along its top.
    const QRectF editor(370, 140, 1180, 800);
    const QRectF buttons(1270, 140, 280, 40);
    const struct {
        const char* what;
        PinnedImageWindow::Obstacles obstacles;
        QRectF expected;
    } cases[] = {
        {"nothing open", {}, home},
        {"a window elsewhere", {{QRectF(0, 500, 600, 500)}, {}}, home},
        // Just under it, the nearest place that covers none of it.
        {"a window at the top right", {{QRectF(1200, 0, 720, 500)}, {}},
            QRectF(1290, 500 + 12, 600, 400)},
        // A taller one: beside it on the left, at the same height.
        {"a tall window at the top right", {{QRectF(1200, 0, 720, 900)}, {}},
            QRectF(1200 - 12 - 600, 30, 600, 400)},
        // No place misses the editor: the pin stays clear of its buttons, just under them.
        {"an editor", {{editor}, {buttons}}, QRectF(1290, 180 + 12, 600, 400)},
        // Nowhere to go: where it would have opened.
        {"controls everywhere", {{screen}, {screen}}, home},
    };
    for (const auto& c : cases) {
        const QRectF frame = PinnedImageWindow::placed(home, screen, c.obstacles);
        EXPECT_EQ(frame, c.expected) << c.what;
        EXPECT_TRUE(screen.contains(frame)) << c.what;
    }
}

TEST(PinnedImageWindow, WheelResizesAroundTheCentreWithinLimitsKeepingProportions)
{
    struct Case {
        QRectF frame;
        qreal delta;
        qreal width;
    };
    const Case cases[] = {
        {{500, 300, 200, 100}, 10, 220},
        {{500, 300, 200, 100}, -25, 150},
        {{500, 300, 100, 50}, -50, 80}, // not 50: the minimum
        {{0, 0, 2800, 1400}, 20, 3000}, // not 3360: the maximum
        {{0, 0, 80, 40}, -90, 80},
    };
    for (const auto& c : cases) {
        const QRectF after = PinnedImageWindow::resizedFrame(c.frame, c.delta);
        EXPECT_NEAR(after.width(), c.width, 1e-9) << c.delta;
        EXPECT_NEAR(after.width() / after.height(), c.frame.width() / c.frame.height(), 1e-9);
        EXPECT_NEAR(after.center().x(), c.frame.center().x(), 1e-9);
        EXPECT_NEAR(after.center().y(), c.frame.center().y(), 1e-9);
    }
}

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

TEST(PinnedImageWindow, WheelNotchesOnTheWindowKeepTheAspectOverManySteps)
{
    PinnedImageWindow* pin = PinnedImageWindow::pin(picture(300, 100), 1);
    ASSERT_NE(pin, nullptr);
    for (int i = 0; i < 30; ++i) {
        QWheelEvent wheel(QPointF(10, 10), pin->mapToGlobal(QPointF(10, 10)), QPoint(),
            QPoint(0, i % 3 ? -120 : 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pin, &wheel);
    }
    EXPECT_NEAR(pin->frame().width() / pin->frame().height(), 3.0, 1e-9);
    EXPECT_LT(pin->frame().width(), 300);
    EXPECT_GE(pin->frame().width(), PinnedImageWindow::kMinWidth);
    EXPECT_EQ(pin->geometry(), pin->frame().toRect());
    pin->close();
}

TEST(PinnedImageWindow, DoubleClickAndEscCloseOnlyTheirOwnPin)
{
    PinnedImageWindow* first = PinnedImageWindow::pin(picture(120, 80), 1);
    PinnedImageWindow* second = PinnedImageWindow::pin(picture(120, 80), 1);
    PinnedImageWindow* third = PinnedImageWindow::pin(picture(120, 80), 1);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(PinnedImageWindow::openPins(), (QList<PinnedImageWindow*>{first, second, third}));

    // A single click and other keys leave it open.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(second, Qt::Key_A);
    EXPECT_TRUE(second->isVisible());

    QTest::mouseDClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(PinnedImageWindow::openPins(), (QList<PinnedImageWindow*>{first, third}));
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(PinnedImageWindow::openPins(), (QList<PinnedImageWindow*>{third}));
    EXPECT_TRUE(third->isVisible());
    third->close();
    EXPECT_TRUE(PinnedImageWindow::openPins().isEmpty());
}

TEST(PinnedImageWindow, StaysAboveOthersWithoutFrameAndRefusesNothingToShow)
{
    PinnedImageWindow* pin = PinnedImageWindow::pin(picture(64, 64), 1);
    ASSERT_NE(pin, nullptr);
    EXPECT_TRUE(pin->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(pin->windowFlags() & Qt::FramelessWindowHint);
    pin->close();
    EXPECT_EQ(PinnedImageWindow::pin(QImage(), 1), nullptr);
    EXPECT_TRUE(PinnedImageWindow::openPins().isEmpty());
}

} // namespace

TEST(PinnedImageWindow, ANewPinLeavesTheButtonsOfAnOpenWindowFree)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    // A window over the whole free area with a row of buttons at its top right, where a
    // pin opens on an empty screen.
    QWidget window;
    window.setGeometry(available);
    QList<QPushButton*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QStringLiteral("Button"), &window);
        button->setGeometry(available.width() - 100 * (i + 1), 8, 90, 30);
        buttons.append(button);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    PinnedImageWindow* pin = PinnedImageWindow::pin(picture(300, 200), 1, screen);
    ASSERT_NE(pin, nullptr);
    for (QPushButton* button : buttons) {
        const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_FALSE(pin->geometry().intersects(place));
    }
    EXPECT_TRUE(available.contains(pin->geometry()));
    pin->close();
}

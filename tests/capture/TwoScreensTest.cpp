// Selection and capture with two screens side by side, the right one at twice the pixel
// density: run with the offscreen platform's two-screen set-up (see CMakeLists.txt).
#include "SelectorInput.h"
#include "capture/CaptureCoordinator.h"
#include "clipboard/Pasteboard.h"
#include "core/Notifier.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class TwoScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), 2) << "run with the two-screen configuration";
        left = screens[0];
        right = screens[1];
        ASSERT_EQ(right->geometry(), QRect(1440, 0, 800, 600));
        ASSERT_EQ(right->devicePixelRatio(), 2.0);
        rightShot = QImage(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < rightShot.height(); ++y)
            for (int x = 0; x < rightShot.width(); ++x)
                rightShot.setPixel(x, y, qRgb(x % 256, y % 256, x / 256 + 16 * (y / 256)));
    }
    void TearDown() override
    {
        if (AreaSelector::current())
            AreaSelector::current()->finish(std::nullopt);
        EXPECT_TRUE(selectorAnswered());
    }
    static SelectionView* viewOf(QScreen* screen)
    {
        if (!AreaSelector::current())
            return nullptr;
        for (SelectionView* view : AreaSelector::current()->views()) {
            if (view->screen0() == screen)
                return view;
        }
        return nullptr;
    }

    QScreen* left = nullptr;
    QScreen* right = nullptr;
    QImage rightShot;
};

TEST_F(TwoScreensTest, SelectionOnTheSecondScreenIsInGlobalCoordinates)
{
    QCursor::setPos(100, 100);
    std::optional<AreaSelection> chosen;
    bool answered = false;
    AreaSelector::begin("hint",
        {{left, QImage(1440, 900, QImage::Format_RGB32)}, {right, rightShot}},
        [&](const std::optional<AreaSelection>& result) {
            chosen = result;
            answered = true;
        });
    SelectionView* leftView = viewOf(left);
    QPointer<SelectionView> rightView = viewOf(right);
    ASSERT_TRUE(leftView && rightView);
    EXPECT_EQ(rightView->geometry(), right->geometry());
    // Only the screen with the pointer shows the hint.
    EXPECT_TRUE(leftView->showsHint());
    EXPECT_FALSE(rightView->showsHint());

    sendMouse(rightView, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(rightView, QEvent::MouseMove, {100, 50}, Qt::NoButton, Qt::LeftButton);
    // The size in the screen's own pixels.
    EXPECT_EQ(rightView->sizeLabelText(), QStringLiteral("200 × 100"));
    sendMouse(rightView, QEvent::MouseButtonRelease, {100, 50}, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->screen, right);
    EXPECT_EQ(chosen->rect, QRectF(1440, 0, 100, 50));
    EXPECT_EQ(chosen->frozen, rightShot);
}

TEST_F(TwoScreensTest, CaptureCropsTheSecondScreenAndSkipsAFailedOne)
{
    Pasteboard pasteboard(QGuiApplication::clipboard());
    Notifier notifier;
    std::vector<CaptureCoordinator::EditorHandOff> opened;
    CaptureCoordinator coordinator({pasteboard, notifier, {},
        [&](const QImage& image, QuickAction mode, double scale) {
            opened.push_back({image, mode, scale});
        },
        // The left screen cannot be read.
        [&](QScreen* screen) -> Screenshot {
            if (screen == right)
                return {rightShot, QString()};
            return {QImage(), QStringLiteral("gone")};
        },
        {}, {}});

    coordinator.captureArea(QuickAction::counter);
    ASSERT_TRUE(QTest::qWaitFor([] { return AreaSelector::current() != nullptr; }, 10000));
    EXPECT_FALSE(viewOf(left)->hasFrozenImage());
    EXPECT_TRUE(viewOf(right)->hasFrozenImage());
    // A choice on the screen without a picture gives nothing.
    QTest::keyClick(viewOf(left), Qt::Key_Space);
    ASSERT_TRUE(selectorAnswered());
    EXPECT_TRUE(opened.empty());

    coordinator.captureArea(QuickAction::counter);
    ASSERT_TRUE(QTest::qWaitFor([] { return AreaSelector::current() != nullptr; }, 10000));
    dragOn(viewOf(right), {10, 20}, {110, 70});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 10000));
    EXPECT_EQ(opened[0].image, rightShot.copy(20, 40, 200, 100));
    EXPECT_EQ(opened[0].mode, QuickAction::counter);
    EXPECT_EQ(opened[0].scale, 2.0);
}

} // namespace

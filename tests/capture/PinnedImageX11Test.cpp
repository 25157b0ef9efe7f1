// A pinned picture on a real X server with its window manager, clicked and dragged with
// the pointer as a person does: a double click or a click and Esc close it, a press that
// moves past the drag distance moves it.
#include "capture/PinnedImageWindow.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Runs xdotool while this program goes on answering its events, as it does while a person
// clicks: what the first click sets going has happened before the second arrives.
bool pointer(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForStarted())
        return false;
    const bool ended
        = QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 20000);
    return ended && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

QStringList at(QPoint p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

PinnedImageWindow* shownPin()
{
    QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 120, 200));
    PinnedImageWindow* pin = PinnedImageWindow::pin(picture, 1);
    if (pin && !QTest::qWaitForWindowExposed(pin))
        return nullptr;
    return pin;
}

bool closed(const QPointer<PinnedImageWindow>& pin)
{
    return QTest::qWaitFor([&] { return !pin || !pin->isVisible(); }, 5000);
}

} // namespace

TEST(PinnedImageX11, ADoubleClickClosesIt)
{
    QPointer<PinnedImageWindow> pin = shownPin();
    ASSERT_TRUE(pin);
    const QPoint middle = pin->frameGeometry().center();
    ASSERT_TRUE(pointer(at(middle) + QStringList{"click", "--repeat", "2", "--delay", "120", "1"}));
    EXPECT_TRUE(closed(pin));
    EXPECT_TRUE(PinnedImageWindow::openPins().isEmpty());
}

TEST(PinnedImageX11, EscAfterAClickClosesIt)
{
    QPointer<PinnedImageWindow> pin = shownPin();
    ASSERT_TRUE(pin);
    const QRect before = pin->frameGeometry();
    ASSERT_TRUE(pointer(at(before.center()) + QStringList{"click", "1"}));
    // A click does not move it.
    QCoreApplication::processEvents();
    EXPECT_EQ(pin->frameGeometry(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->isActiveWindow(); }, 5000));
    ASSERT_TRUE(pointer({"key", "Escape"}));
    EXPECT_TRUE(closed(pin));
}

TEST(PinnedImageX11, APressThatMovesPastTheDragDistanceMovesIt)
{
    QPointer<PinnedImageWindow> pin = shownPin();
    ASSERT_TRUE(pin);
    const QRect before = pin->frameGeometry();
    const QPoint from = before.center();
    const QPoint to = from + QPoint(-120, 80);
    // Long after the clicks of any earlier test, so that this press starts no double click.
    ASSERT_TRUE(pointer(at(from)
        + QStringList{"sleep", "0.8", "mousedown", "1", "sleep", "0.2", "mousemove",
            QString::number(from.x() - 20), QString::number(from.y() + 10), "sleep", "0.2",
            "mousemove", QString::number(to.x()), QString::number(to.y()), "sleep", "0.2",
            "mouseup", "1"}));
    const auto moved = [&] {
        return pin ? (pin->frameGeometry().topLeft() - before.topLeft()).manhattanLength() : -1;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return moved() > 150; }, 5000)) << moved();
    ASSERT_TRUE(pin);
    EXPECT_TRUE(pin->isVisible());
    pin->close();
}

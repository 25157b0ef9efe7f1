#include "platform/GlobalInputMonitor.h"
#include "platform/PointerSynth.h"
#include "platform/linux/X11Connection.h"
#include "support/TestSupport.h"
#include "support/X11RoundTrips.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

// A fast drag made right after the monitor starts, while this program's event loop is held
// up as on a busy machine: by the time the events are read the pointer is far away, and
// each button event still says where it happened.
TEST(GlobalInput, ButtonEventsCarryTheirOwnPositionsFromTheFirstDragOn)
{
    ASSERT_TRUE(X11Connection::shared());
    const auto pointer = PointerSynth::create();
    pointer->warp({900, 900});
    ASSERT_TRUE(xRoundTrip());

    const auto monitor = GlobalInputMonitor::create();
    std::vector<GlobalInputEvent> seen;
    QObject::connect(monitor.get(), &GlobalInputMonitor::event, [&](const GlobalInputEvent& e) {
        if (e.button == 1)
            seen.push_back(e);
    });
    ASSERT_TRUE(monitor->start());

    pointer->pressLeft({200, 300});
    pointer->moveTo({450, 380});
    pointer->releaseLeft({611, 397});
    pointer->moveTo({1500, 800});
    ASSERT_TRUE(xRoundTrip());

    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }, 20000))
        << "button events seen: " << seen.size();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, GlobalInputEvent::Type::buttonDown);
    EXPECT_EQ(seen[0].position, QPoint(200, 300));
    EXPECT_EQ(seen[0].clickCount, 1);
    EXPECT_EQ(seen[1].type, GlobalInputEvent::Type::buttonUp);
    EXPECT_EQ(seen[1].position, QPoint(611, 397));
    EXPECT_EQ(seen[1].clickCount, 1);
    EXPECT_LE(seen[0].time, seen[1].time);
}

// A press on one of our windows makes its release ours as well, wherever the pointer is
// and even when that window has gone before the release is read, as the area selector
// goes when the button comes up. Other programs' clicks are still reported.
TEST(GlobalInput, TheReleaseOfAPressOnOurWindowIsOursEvenOnceTheWindowHasGone)
{
    ASSERT_TRUE(X11Connection::shared());
    const auto pointer = PointerSynth::create();
    pointer->warp({1500, 900});
    QWidget ours(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    ours.setGeometry(300, 300, 200, 150);
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    ASSERT_TRUE(waitUntil([&] { return ours.geometry().contains(400, 350); }, 20000));

    const auto monitor = GlobalInputMonitor::create();
    std::vector<GlobalInputEvent> reported;
    std::vector<GlobalInputEvent> anywhere;
    QObject::connect(monitor.get(), &GlobalInputMonitor::event, [&](const GlobalInputEvent& e) {
        if (e.button == 1)
            reported.push_back(e);
    });
    QObject::connect(
        monitor.get(), &GlobalInputMonitor::buttonAnywhere, [&](const GlobalInputEvent& e) {
            if (e.button == 1)
                anywhere.push_back(e);
        });
    ASSERT_TRUE(monitor->start());

    // Pressed on our window, which closes before the release, made far from it.
    pointer->pressLeft({400, 350});
    ASSERT_TRUE(xRoundTrip());
    ASSERT_TRUE(waitUntil([&] { return anywhere.size() >= 1; }, 20000));
    ours.hide();
    ASSERT_EQ(QGuiApplication::topLevelAt(QPoint(1200, 700)), nullptr);
    pointer->releaseLeft({1200, 700});
    ASSERT_TRUE(xRoundTrip());
    ASSERT_TRUE(waitUntil([&] { return anywhere.size() >= 2; }, 20000));
    EXPECT_TRUE(anywhere[0].ownWindow);
    EXPECT_EQ(anywhere[1].type, GlobalInputEvent::Type::buttonUp);
    EXPECT_TRUE(anywhere[1].ownWindow);

    // A click elsewhere afterwards is another program's, down and up.
    pointer->pressLeft({1000, 600});
    pointer->releaseLeft({1010, 610});
    ASSERT_TRUE(xRoundTrip());
    ASSERT_TRUE(waitUntil([&] { return anywhere.size() >= 4; }, 20000));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].type, GlobalInputEvent::Type::buttonDown);
    EXPECT_EQ(reported[0].position, QPoint(1000, 600));
    EXPECT_EQ(reported[1].type, GlobalInputEvent::Type::buttonUp);
    EXPECT_EQ(reported[1].position, QPoint(1010, 610));
}

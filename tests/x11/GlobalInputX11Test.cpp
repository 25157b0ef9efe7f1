#include "platform/GlobalInputMonitor.h"
#include "platform/PointerSynth.h"
#include "platform/linux/X11Connection.h"
#include "support/TestSupport.h"
#include "support/X11RoundTrips.h"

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

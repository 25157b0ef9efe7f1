#include "translate/ShiftTapMonitor.h"

#include "platform/KeySymbols.h"
#include "support/fake/FakeGlobalInputMonitor.h"
#include "support/fake/FakeMainQueue.h"

#include <gtest/gtest.h>

namespace
{

using Type = GlobalInputEvent::Type;

constexpr quint32 kShiftL = 0xffe1;
constexpr quint32 kShiftR = 0xffe2;
constexpr quint32 kControlL = 0xffe3;
constexpr quint32 kSuperL = 0xffeb;
constexpr quint32 kLetterA = 'a';

// One step of input: an event, or time passing.
struct Step {
    enum Kind { down, up, button, scroll, wait } kind;
    quint32 keysym = 0;
    // Modifiers held once the event has happened.
    quint32 held = 0;
    bool capsLock = false;
    int mouseButton = 1;
};

GlobalInputEvent event(GlobalInputEvent::Type type, quint32 keysym, quint32 held, int button = 0,
    bool capsLock = false)
{
    GlobalInputEvent e;
    e.type = type;
    e.keysym = keysym;
    e.modifiers = held;
    e.button = button;
    e.capsLock = capsLock;
    return e;
}

Step press(quint32 keysym, quint32 held)
{
    return {Step::down, keysym, held, false, 0};
}
Step release(quint32 keysym, quint32 held)
{
    return {Step::up, keysym, held, false, 0};
}
Step waitMs(int ms)
{
    return {Step::wait, quint32(ms), 0, false, 0};
}

struct TapCase {
    const char* name;
    QList<Step> steps;
    int taps;
};

// A monitor on fake input and a fake clock, counting its taps.
struct TapCounter {
    TapCounter()
    {
        QObject::connect(&monitor, &ShiftTapMonitor::tapped, [this] { ++taps; });
    }

    FakeGlobalInputMonitor input;
    FakeMainQueue queue;
    ShiftTapMonitor monitor{input, queue};
    int taps = 0;
};

class ShiftTap : public ::testing::TestWithParam<TapCase>, public TapCounter
{
};

TEST_P(ShiftTap, TapsOnlyOnALoneQuickShift)
{
    monitor.start();
    for (const Step& s : GetParam().steps) {
        switch (s.kind) {
        case Step::wait:
            queue.advance(s.keysym);
            break;
        case Step::down:
        case Step::up:
            input.send(event(s.kind == Step::down ? Type::keyDown : Type::keyUp, s.keysym, s.held,
                0, s.capsLock));
            break;
        case Step::button:
            input.send(event(Type::buttonDown, 0, s.held, s.mouseButton));
            break;
        case Step::scroll:
            input.send(event(Type::scroll, 0, s.held, 4));
            break;
        }
    }
    EXPECT_EQ(taps, GetParam().taps);
    EXPECT_FALSE(monitor.shiftDownAt().has_value());
}

constexpr quint32 kShift = KeyModifier::shift;
constexpr quint32 kCommand = KeyModifier::super;

const TapCase kTapCases[] = {
    {"tap", {press(kShiftL, kShift), waitMs(300), release(kShiftL, 0)}, 1},
    {"right shift", {press(kShiftR, kShift), waitMs(100), release(kShiftR, 0)}, 1},
    {"just under the limit", {press(kShiftL, kShift), waitMs(449), release(kShiftL, 0)}, 1},
    {"held too long", {press(kShiftL, kShift), waitMs(450), release(kShiftL, 0)}, 0},
    {"capital letter",
        {press(kShiftL, kShift), press(kLetterA, kShift), release(kLetterA, kShift),
            release(kShiftL, 0)},
        0},
    {"shift click",
        {press(kShiftL, kShift), {Step::button, 0, kShift, false, 1}, release(kShiftL, 0)}, 0},
    {"right click",
        {press(kShiftL, kShift), {Step::button, 0, kShift, false, 3}, release(kShiftL, 0)}, 0},
    {"middle click does not count",
        {press(kShiftL, kShift), {Step::button, 0, kShift, false, 2}, release(kShiftL, 0)}, 1},
    {"scroll", {press(kShiftL, kShift), {Step::scroll, 0, kShift, false, 0}, release(kShiftL, 0)},
        0},
    {"shift while super is held",
        {press(kSuperL, kCommand), press(kShiftL, kShift | kCommand), release(kShiftL, kCommand),
            release(kSuperL, 0)},
        0},
    {"super pressed and released while shift is held",
        {press(kShiftL, kShift), press(kSuperL, kShift | kCommand), release(kSuperL, kShift),
            release(kShiftL, 0)},
        0},
    {"control pressed while shift is held",
        {press(kShiftL, kShift), press(kControlL, kShift | KeyModifier::control),
            release(kShiftL, KeyModifier::control), release(kControlL, 0)},
        0},
    {"caps lock on", {{Step::down, kShiftL, kShift, true, 0}, {Step::up, kShiftL, 0, true, 0}}, 0},
    {"release without a press", {release(kShiftL, 0)}, 0},
    {"a key before the press does not spoil it",
        {press(kLetterA, 0), release(kLetterA, 0), press(kShiftL, kShift), release(kShiftL, 0)}, 1},
    {"two taps",
        {press(kShiftL, kShift), release(kShiftL, 0), waitMs(200), press(kShiftL, kShift),
            release(kShiftL, 0)},
        2},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShiftTap, ::testing::ValuesIn(kTapCases), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(ShiftTapMonitor, IdleUntilStartedAndAfterStopped)
{
    TapCounter t;
    auto& [input, queue, monitor, taps] = t;
    auto tap = [&] {
        input.send(event(Type::keyDown, kShiftL, kShift));
        input.send(event(Type::keyUp, kShiftL, 0));
    };
    tap();
    monitor.start();
    monitor.start();
    tap();
    monitor.stop();
    tap();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(input.starts, 2);
}

} // namespace

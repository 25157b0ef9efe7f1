#include "platform/AccessibleTree.h"
#include "platform/ClickCounter.h"
#include "platform/KeySymbols.h"

#include <gtest/gtest.h>

TEST(AxShortcut, ReadsTheBindingsToolkitsAnnounce)
{
    using KeyModifier::alt;
    using KeyModifier::control;
    using KeyModifier::shift;
    const struct {
        const char* binding;
        std::optional<AxShortcut> expected;
    } cases[] = {
        {"Ctrl+C", AxShortcut{control, "C"}},
        {"Ctrl+Shift+c", AxShortcut{control | shift, "C"}},
        {"Alt+F4", AxShortcut{alt, "F4"}},
        {"Ctrl++", AxShortcut{control, "+"}},
        {"<Control>c", AxShortcut{control, "C"}},
        {"<Primary><Shift>z", AxShortcut{control | shift, "Z"}},
        {"C;<Alt>e:c;<Control>c", AxShortcut{control, "C"}}, // GTK's triple
        {"C;<Alt>e:c;", std::nullopt}, // a mnemonic only
        {"c", AxShortcut{0, "C"}},
        {"", std::nullopt},
        {"Hyper+Frob+C", std::nullopt},
        {"<Control", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AxShortcut::parse(QString::fromUtf8(c.binding)), c.expected) << c.binding;
}

TEST(ClickCounter, CountsPressesWithinTheIntervalAndDistance)
{
    constexpr int interval = 400;
    constexpr int distance = 4;
    ClickCounter counter;
    const QPoint p(100, 100);
    EXPECT_EQ(counter.press(1, 1000, p, interval, distance), 1);
    EXPECT_EQ(counter.countFor(1), 1);
    EXPECT_EQ(counter.press(1, 1400, p + QPoint(4, -4), interval, distance), 2);
    EXPECT_EQ(counter.press(1, 1700, p, interval, distance), 3);
    EXPECT_EQ(counter.countFor(3), 0);
    // Too late, too far, another button: a fresh click each time.
    EXPECT_EQ(counter.press(1, 2101, p, interval, distance), 1);
    EXPECT_EQ(counter.press(1, 2200, p + QPoint(5, 0), interval, distance), 1);
    EXPECT_EQ(counter.press(3, 2300, p + QPoint(5, 0), interval, distance), 1);
    EXPECT_EQ(counter.countFor(1), 0);
    // Across the wrap of the server clock.
    ClickCounter wrapped;
    EXPECT_EQ(wrapped.press(1, 0xFFFFFF00u, p, interval, distance), 1);
    EXPECT_EQ(wrapped.press(1, 0x40u, p, interval, distance), 2);
}

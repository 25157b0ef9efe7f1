#include "app/DisplayCheck.h"

#include <gtest/gtest.h>

TEST(DisplayCheck, NeedsAnXServerUnlessAnotherPlatformWasChosen)
{
    struct Case {
        const char* name;
        QStringList variables;
        // Nothing, or a word the message must hold.
        const char* problem;
    };
    const Case cases[] = {
        {"x11 session", {"DISPLAY=:0", "XDG_SESSION_TYPE=x11"}, nullptr},
        {"wayland with xwayland", {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0"}, nullptr},
        {"wayland without xwayland", {"WAYLAND_DISPLAY=wayland-0"}, "XWayland"},
        {"wayland session type only", {"XDG_SESSION_TYPE=wayland"}, "XWayland"},
        {"empty display", {"DISPLAY="}, "X11"},
        {"no display at all", {}, "X11"},
        {"xcb chosen without display", {"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=w"}, "XWayland"},
        {"offscreen chosen", {"QT_QPA_PLATFORM=offscreen"}, nullptr},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env;
        for (const QString& v : c.variables)
            env.insert(v.section(u'=', 0, 0), v.section(u'=', 1));
        const auto problem = displayProblem(env);
        if (!c.problem) {
            EXPECT_FALSE(problem) << c.name;
            continue;
        }
        ASSERT_TRUE(problem) << c.name;
        EXPECT_TRUE(problem->contains(c.problem)) << c.name << ": " << problem->toStdString();
        EXPECT_FALSE(problem->contains(u'\n')) << c.name;
    }
}

#include "platform/FrontApplication.h"

#include "platform/DesktopEntries.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

TEST(FrontApplication, NamesTheActiveWindowsApplication)
{
    QWidget window;
    window.setWindowTitle("front probe");
    window.resize(200, 100);
    window.show();
    window.activateWindow();

    const auto entries = DesktopEntries::create();
    const auto front = FrontApplication::create(*entries);
    std::optional<FrontApp> app;
    ASSERT_TRUE(waitUntil([&] {
        app = front->current();
        return app && app->pid == QCoreApplication::applicationPid();
    })) << "active window never became ours";
    EXPECT_FALSE(app->id.isEmpty());
    EXPECT_FALSE(app->name.isEmpty()); // no .desktop entry: the class itself
}

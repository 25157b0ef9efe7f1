#include "platform/FrontApplication.h"

#include "platform/DesktopEntries.h"
#include "platform/linux/X11Connection.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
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

namespace
{

// A window of this test that the window manager leaves alone, with a WM_CLASS.
xcb_window_t makeWindow(X11Connection& x, const QByteArray& windowClass)
{
    xcb_connection_t* c = x.connection();
    const xcb_window_t window = xcb_generate_id(c);
    const quint32 overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.root(), 10, 10, 50, 50, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
        &overrideRedirect);
    const QByteArray wmClass = "vxprobe" + QByteArray(1, '\0') + windowClass + QByteArray(1, '\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
        quint32(wmClass.size()), wmClass.constData());
    xcb_map_window(c, window);
    return window;
}

void nameActive(X11Connection& x, xcb_window_t window)
{
    xcb_change_property(x.connection(), XCB_PROP_MODE_REPLACE, x.root(),
        x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
}

} // namespace

// Window managers may go on naming a window active after it was closed: a program whose
// window was hidden or destroyed is not in front any more.
TEST(FrontApplication, AClosedOrDestroyedActiveWindowIsNoApplication)
{
    X11Connection* x = X11Connection::shared();
    ASSERT_TRUE(x);
    const auto entries = DesktopEntries::create();
    const auto front = FrontApplication::create(*entries);
    xcb_connection_t* c = x->connection();
    // Held for the test, so that the window manager cannot name another window meanwhile.
    xcb_grab_server(c);

    const xcb_window_t hidden = makeWindow(*x, "VxHiddenEditor");
    nameActive(*x, hidden);
    std::optional<FrontApp> app = front->current();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->id, "VxHiddenEditor");
    xcb_unmap_window(c, hidden);
    EXPECT_EQ(front->current(), std::nullopt) << "a hidden window";

    const xcb_window_t destroyed = makeWindow(*x, "VxClosedEditor");
    nameActive(*x, destroyed);
    app = front->current();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->id, "VxClosedEditor");
    xcb_destroy_window(c, destroyed);
    EXPECT_EQ(front->current(), std::nullopt) << "a destroyed window";

    xcb_destroy_window(c, hidden);
    const xcb_window_t none = XCB_WINDOW_NONE;
    nameActive(*x, none);
    xcb_ungrab_server(c);
    xcb_flush(c);
}

// A program that no window of its own names is named by its process: a script's own name
// (its command name) names it, not the interpreter that runs it, which an installed entry of
// its own (Python's, here) may also name.
TEST(FrontApplication, AScriptNamedByItsProcessIsNotNamedAfterItsInterpreter)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QString& shown) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                    .arg(shown, name.section(u'.', -2, -2))
                    .toUtf8());
    };
    write(QStringLiteral("python3.11.desktop"), QStringLiteral("Python (v3.11)"));
    write(QStringLiteral("org.example.traynote.desktop"), QStringLiteral("Tray Note"));
    DesktopEntries entries({dir.path()});
    const auto front = FrontApplication::create(entries);
    // As X11WindowProgram::finish() names a client none of whose windows names it: the
    // executable's file name as the class, the command name as the instance.
    const WindowProgram script{
        QStringLiteral("traynote"), QStringLiteral("python3.11"), 4242, true};
    const FrontApp app = front->application(script);
    EXPECT_EQ(app.name.toStdString(), "Tray Note") << app.id.toStdString();
}

#include "support/TestSupport.h"

#include <QProcess>
#include <QSettings>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace
{

// Windows of this process that the window manager manages (mapped and not
// override-redirect): what would show as a main window or in a taskbar.
int managedWindowsOf(qint64 pid)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return -1;
    }
    auto atomCookie = xcb_intern_atom(c, 0, 11, "_NET_WM_PID");
    auto* atomReply = xcb_intern_atom_reply(c, atomCookie, nullptr);
    const xcb_atom_t pidAtom = atomReply ? atomReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atomReply);

    int count = 0;
    QList<xcb_window_t> pending = {xcb_setup_roots_iterator(xcb_get_setup(c)).data->root};
    while (!pending.isEmpty()) {
        const xcb_window_t w = pending.takeLast();
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
            const xcb_window_t* kids = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                pending.append(kids[i]);
            free(tree);
        }
        auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool viewable
            = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && !attrs->override_redirect;
        free(attrs);
        if (!viewable)
            continue;
        auto* prop = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (prop && xcb_get_property_value_length(prop) == 4
            && *static_cast<quint32*>(xcb_get_property_value(prop)) == quint32(pid))
            ++count;
        free(prop);
    }
    xcb_disconnect(c);
    return count;
}

} // namespace

TEST(ProcessLifecycle, RunsWithoutAMainWindowAndQuitsCleanlyOnSigterm)
{
    // A returning user, so that no first-run window opens either.
    QSettings(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Velmoratix/Velmoratix.conf",
        QSettings::IniFormat)
        .setValue("onboarded", true);
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(VX_EXECUTABLE, {});
    ASSERT_TRUE(app.waitForStarted(5000));

    // Give it time to reach its event loop; it must still be there, with no window of
    // its own in the window manager's care (the notch panel is unmanaged).
    QThread::msleep(1500);
    ASSERT_EQ(app.state(), QProcess::Running);
    EXPECT_EQ(managedWindowsOf(app.processId()), 0);

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(ProcessLifecycle, OcrHelperModeNeverOpensTheDisplay)
{
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A display that does not exist: opening it would fail loudly and differently.
    env.insert("DISPLAY", ":4711");
    env.insert("QT_QPA_PLATFORM", "xcb");
    helper.setProcessEnvironment(env);
    helper.start(VX_EXECUTABLE, {"--ocr-helper", "fast", "x.png"});
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 1);
    // Creating an application object on this display would abort with Qt's message instead.
    const QByteArray err = helper.readAllStandardError();
    EXPECT_FALSE(err.contains("display")) << err.constData();
}

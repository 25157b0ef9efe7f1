#include "support/AppProcess.h"
#include "support/TestSupport.h"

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
    AppProcess app;
    ASSERT_TRUE(app.isValid());
    // A returning user, so that no first-run window opens either.
    app.setSetting("onboarded", true);
    app.enableCommands();
    // Once the channel answers, the program is in its event loop with its panel made.
    ASSERT_TRUE(app.startAndWait()) << app.report().constData();
    std::optional<WindowDump> dump;
    ASSERT_TRUE(waitUntil(
        [&] { return (dump = app.dump()) && dump->shows("FloatingPanel"); }, AppProcess::kSlowMs))
        << "the notch panel never showed";
    for (const DumpedWindow& w : dump->windows)
        EXPECT_TRUE(!w.visible || w.className == "FloatingPanel") << w.className.toStdString();
    // No window of its own in the window manager's care: the notch panel is unmanaged.
    EXPECT_EQ(managedWindowsOf(app.process().processId()), 0);

    EXPECT_TRUE(app.stop()) << app.report().constData();
}

TEST(ProcessLifecycle, OcrHelperModeNeverOpensTheDisplay)
{
    AppProcess helper;
    ASSERT_TRUE(helper.isValid());
    // A display that does not exist: opening it would fail loudly and differently.
    helper.environment().insert("DISPLAY", ":4711");
    helper.environment().insert("QT_QPA_PLATFORM", "xcb");
    ASSERT_TRUE(helper.start({"--ocr-helper", "fast", "x.png"}));
    ASSERT_TRUE(helper.process().waitForFinished(10000));
    EXPECT_EQ(helper.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.process().exitCode(), 1);
    // Creating an application object on this display would abort with Qt's message instead.
    const QByteArray err = helper.errors();
    EXPECT_FALSE(err.contains("display")) << err.constData();
}

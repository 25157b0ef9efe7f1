// The dialogs the running program opens over its own windows, stacked as the X server
// has them: each one in front of the window that opened it, and that window back in
// front of the others once it is gone.
#include "media/ClipFixture.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "x11/DesktopWindows.h"
#include "x11/SelectionFixtureProcess.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace
{

// The X server's view of the desktop, on a connection of the test's own.
class Stacking
{
public:
    Stacking()
        : c_(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(c_))
            root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~Stacking() { xcb_disconnect(c_); }

    bool isValid() const { return root_ != XCB_WINDOW_NONE; }

    // The children of the root, bottom first.
    std::vector<xcb_window_t> order() const
    {
        std::vector<xcb_window_t> children;
        if (auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr)) {
            const xcb_window_t* first = xcb_query_tree_children(tree);
            children.assign(first, first + xcb_query_tree_children_length(tree));
            free(tree);
        }
        return children;
    }

    // The child of the root that holds `window`: the frame the window manager put round
    // it, or the window itself.
    xcb_window_t topLevelOf(xcb_window_t window) const
    {
        for (;;) {
            auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
            if (!tree)
                return XCB_WINDOW_NONE;
            const xcb_window_t parent = tree->parent;
            free(tree);
            if (parent == root_ || parent == XCB_WINDOW_NONE)
                return window;
            window = parent;
        }
    }

    // Where `window`'s top level stands, 0 at the bottom; -1 when it is not there.
    int place(xcb_window_t window) const
    {
        const xcb_window_t top = topLevelOf(window);
        const std::vector<xcb_window_t> all = order();
        const auto it = std::find(all.begin(), all.end(), top);
        return it == all.end() ? -1 : int(it - all.begin());
    }

    // The places of the viewable windows the window manager framed (the others' frames).
    std::vector<int> framedPlaces(xcb_window_t except) const
    {
        std::vector<int> places;
        const std::vector<xcb_window_t> all = order();
        const xcb_window_t skip = topLevelOf(except);
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == skip || !viewable(all[i]))
                continue;
            auto* attributes = xcb_get_window_attributes_reply(
                c_, xcb_get_window_attributes(c_, all[i]), nullptr);
            const bool managed = attributes && !attributes->override_redirect;
            free(attributes);
            if (managed && hasChildren(all[i]))
                places.push_back(int(i));
        }
        return places;
    }

    // A viewable window of `pid` that is transient for `owner`: one it opened.
    std::optional<xcb_window_t> openedBy(qint64 pid, xcb_window_t owner) const
    {
        for (const WindowInfo& w : visibleWindows(pid)) {
            const xcb_window_t id = w.id.toUInt();
            auto* property = xcb_get_property_reply(c_,
                xcb_get_property(c_, 0, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            const bool opened = property && xcb_get_property_value_length(property) == 4
                && *static_cast<xcb_window_t*>(xcb_get_property_value(property)) == owner;
            free(property);
            if (opened)
                return id;
        }
        return std::nullopt;
    }

private:
    bool viewable(xcb_window_t window) const
    {
        auto* attributes
            = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const bool result = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        return result;
    }
    bool hasChildren(xcb_window_t window) const
    {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
        const bool result = tree && xcb_query_tree_children_length(tree) > 0;
        free(tree);
        return result;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

// The viewable window of `pid` whose frame is `frame`.
std::optional<xcb_window_t> windowAt(qint64 pid, const QRect& frame)
{
    for (const WindowInfo& w : visibleWindows(pid)) {
        if (w.frame == frame)
            return w.id.toUInt();
    }
    return std::nullopt;
}

// The viewable window of `pid` whose title is `title`.
std::optional<xcb_window_t> windowTitled(qint64 pid, const QString& title)
{
    for (const WindowInfo& w : visibleWindows(pid)) {
        if (commandOutput("xdotool", {"getwindowname", w.id}) == title)
            return w.id.toUInt();
    }
    return std::nullopt;
}

class DialogStacking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stacking.isValid());
        ASSERT_TRUE(app.isValid());
        app.setSetting("onboarded", true);
        app.enableCommands();
        ASSERT_TRUE(app.startAndWait()) << app.report().toStdString();
    }

    qint64 pid() { return app.process().processId(); }

    Stacking stacking;
    AppProcess app;
};

TEST_F(DialogStacking, ThePanelsRenameDialogOpensInFrontOfThePanel)
{
    // A clip to rename, served by xclip in the background.
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard"});
    ASSERT_TRUE(xclip.waitForStarted(AppProcess::kSlowMs));
    xclip.write("a clip to rename");
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished(AppProcess::kSlowMs));
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile clips(app.path("data/Velmoratix/clips.json"));
            return clips.open(QIODevice::ReadOnly) && clips.readAll().contains("a clip to rename");
        },
        AppProcess::kSlowMs));

    app.send("notch:clipboard\n");
    QRect panelFrame;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            if (!dump)
                return false;
            for (const DumpedWindow& w : dump->windows) {
                if (w.objectName == "NotchPanel" && w.visible && w.frame.height() > 200)
                    panelFrame = w.frame;
            }
            return panelFrame.isValid();
        },
        AppProcess::kSlowMs));
    std::optional<xcb_window_t> panel;
    ASSERT_TRUE(waitUntil(
        [&] { return (panel = windowAt(pid(), panelFrame)).has_value(); }, AppProcess::kSlowMs));

    // The first card lies at the start of the clip strip, under the tab bar and the search
    // field; its menu's fourth item from the bottom is Rename…
    const QPoint card = panelFrame.topLeft() + QPoint(137, 165);
    ASSERT_TRUE(SelectionFixtureProcess::xdotool(
        {"mousemove", QString::number(card.x()), QString::number(card.y()), "sleep", "0.3", "click",
            "3", "sleep", "0.5", "key", "Up", "Up", "Up", "Up", "Return"}));
    std::optional<xcb_window_t> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = stacking.openedBy(pid(), *panel)).has_value(); },
        AppProcess::kSlowMs))
        << commandOutput("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid())})
               .toStdString();

    // In front of the panel, and it stays there when it is clicked.
    EXPECT_TRUE(waitUntil(
        [&] { return stacking.place(*dialog) > stacking.place(*panel); }, AppProcess::kSlowMs))
        << stacking.place(*dialog) << " under " << stacking.place(*panel);
    const QString dialogGeometry
        = commandOutput("xdotool", {"getwindowgeometry", "--shell", QString::number(*dialog)});
    ASSERT_TRUE(SelectionFixtureProcess::xdotool(
        {"mousemove", "--window", QString::number(*dialog), "8", "8", "click", "1"}));
    EXPECT_TRUE(waitUntil(
        [&] { return stacking.place(*dialog) > stacking.place(*panel); }, AppProcess::kSlowMs))
        << dialogGeometry.toStdString();

    // Typed into, it names the clip; closed, the panel is back in front of every window
    // the window manager stacks.
    ASSERT_TRUE(SelectionFixtureProcess::xdotool(
        {"windowactivate", "--sync", QString::number(*dialog), "type", "renamed"}));
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"key", "Return"}));
    EXPECT_TRUE(waitUntil(
        [&] {
            QFile clips(app.path("data/Velmoratix/clips.json"));
            return clips.open(QIODevice::ReadOnly) && clips.readAll().contains("\"renamed\"");
        },
        AppProcess::kSlowMs));
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::vector<int> frames = stacking.framedPlaces(*panel);
            const int at = stacking.place(*panel);
            return std::all_of(frames.begin(), frames.end(), [at](int f) { return f < at; });
        },
        AppProcess::kSlowMs));
}

TEST_F(DialogStacking, TheEditorsSaveDialogsOpenInFrontOfTheirEditors)
{
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    const QString image = app.path("picture.png");
    ASSERT_TRUE(picture.save(image));
    const QString movie = app.path("movie.mp4");
    test::ClipSpec spec;
    spec.seconds = 1;
    ASSERT_TRUE(test::writeClip(movie.toStdString(), spec));
    const struct {
        QByteArray open;
        QString windowClass;
    } cases[] = {{"editor:" + image.toUtf8(), "EditorWindow"},
        {"video:" + movie.toUtf8(), "VideoEditorWindow"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowClass.toStdString());
        app.send(c.open + "\n");
        // The editor's X window, found by its title: the frame the program reports may
        // or may not hold the window manager's decoration yet, so sizes cannot match it.
        QString title;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto dump = app.dump();
                if (dump && dump->shows(c.windowClass))
                    title = dump->shown(c.windowClass).first().title;
                return !title.isEmpty();
            },
            AppProcess::kSlowMs));
        std::optional<xcb_window_t> editor;
        ASSERT_TRUE(waitUntil(
            [&] { return (editor = windowTitled(pid(), title)).has_value(); }, AppProcess::kSlowMs))
            << title.toStdString();

        // Save As…
        ASSERT_TRUE(SelectionFixtureProcess::xdotool(
            {"windowactivate", "--sync", QString::number(*editor), "key", "ctrl+shift+s"}));
        std::optional<xcb_window_t> dialog;
        ASSERT_TRUE(
            waitUntil([&] { return (dialog = stacking.openedBy(pid(), *editor)).has_value(); },
                AppProcess::kSlowMs));
        EXPECT_TRUE(waitUntil(
            [&] { return stacking.place(*dialog) > stacking.place(*editor); }, AppProcess::kSlowMs))
            << stacking.place(*dialog) << " under " << stacking.place(*editor);
        ASSERT_TRUE(SelectionFixtureProcess::xdotool({"key", "Escape"}));
        EXPECT_TRUE(waitUntil(
            [&] { return !stacking.openedBy(pid(), *editor).has_value(); }, AppProcess::kSlowMs));
    }
}

} // namespace

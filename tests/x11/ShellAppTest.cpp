#include "platform/AccessibleTree.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "support/TreeReads.h"
#include "x11/DesktopWindows.h"
#include "x11/SelectionFixtureProcess.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace
{

// The program with its command channel, as a returning user unless a test says otherwise.
class ShellApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        app.enableCommands();
        app.setSetting("onboarded", true);
    }
    void TearDown() override
    {
        if (relaunched > 0 && ::kill(pid_t(relaunched), SIGTERM) == 0)
            waitUntil(
                [&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(relaunched)); });
    }

    // A window dump taken through the channel; an empty one when the program is silent.
    WindowDump dump() { return app.dump().value_or(WindowDump{{}, false, false, {}, "<no dump>"}); }
    // The program's accessible element with this role and name (or a name that begins with
    // it, as a menu item's goes on with its shortcut), searched depth first.
    static AxElement findElement(AccessibleTree& tree, const AxElement& root, const QString& role,
        const QString& name, bool prefix, int depth = 0)
    {
        if (!root || depth > 25)
            return {};
        const QString own = tree.name(root).value_or(QString());
        if (tree.role(root) == role && (prefix ? own.startsWith(name) : own == name))
            return root;
        for (const AxElement& child : tree.children(root)) {
            if (AxElement found = findElement(tree, child, role, name, prefix, depth + 1))
                return found;
        }
        return {};
    }
    AxElement element(const QString& role, const QString& name, bool prefix = false)
    {
        const qint64 pid = app.process().processId();
        AxElement found;
        waitUntil(
            [&] {
                found = readTree<AxElement>(
                    [pid, role, name, prefix](AccessibleTree& tree) {
                        return findElement(tree, tree.application(pid), role, name, prefix);
                    },
                    *axTree)
                            .value_or(AxElement());
                return bool(found);
            },
            10000);
        return found;
    }
    int press(const AxElement& element)
    {
        return readTree<int>(
            [element](AccessibleTree& tree) { return tree.press(element); }, *axTree)
            .value_or(AxResult::failure);
    }

    // The last shown window of the process that `is` picks, once there is one within
    // `timeoutMs`; none (an empty id) when none came.
    static WindowInfo shownWindow(
        qint64 pid, const std::function<bool(const QRect&)>& is, int timeoutMs)
    {
        WindowInfo found;
        waitUntil(
            [&] {
                for (const WindowInfo& w : visibleWindows(pid)) {
                    if (is(w.frame))
                        found = w;
                }
                return !found.id.isEmpty();
            },
            timeoutMs);
        return found;
    }
    // trayer docks the icon in its bar at the top right of the screen; the icon's menu
    // opens below it.
    static bool isTrayIcon(const QRect& frame)
    {
        return frame.width() <= 48 && frame.height() <= 48 && frame.top() < 40
            && frame.left() > 1600;
    }
    static bool isTrayMenu(const QRect& frame)
    {
        return frame.width() > 150 && frame.height() > 300 && frame.top() < 100;
    }

    // The test's own reader of the program's accessibility tree.
    std::unique_ptr<AccessibleTree> axTree = AccessibleTree::create();
    AppProcess app;
    qint64 relaunched = 0;
};

} // namespace

TEST_F(ShellApp, FirstStartOpensTheOnboardingWindow)
{
    app.setSetting("onboarded", false);
    ASSERT_TRUE(app.start());
    WindowDump shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = dump()).shows("OnboardingView"); }, 10000))
        << shown.text.toStdString();
    EXPECT_FALSE(shown.shows("SettingsView"));
}

TEST_F(ShellApp, AReturningUserWithAccessibilityOnSeesNoWindow)
{
    SessionAccessibility accessibility;
    ASSERT_TRUE(app.start());
    WindowDump shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = dump()).shows("FloatingPanel"); }, 10000))
        << shown.text.toStdString();
    // The start-up work has run once the channel answers; another dump is one more turn.
    shown = dump();
    for (const DumpedWindow& w : shown.windows)
        EXPECT_TRUE(!w.visible || w.className == "FloatingPanel") << shown.text.toStdString();
    EXPECT_TRUE(shown.accessibilityTrusted) << shown.text.toStdString();
    EXPECT_TRUE(shown.screenCapture);
}

TEST_F(ShellApp, TrayIconIsDockedAndItsMenuOpens)
{
    ASSERT_TRUE(app.start());
    const qint64 pid = app.process().processId();
    const WindowInfo icon = shownWindow(pid, isTrayIcon, 10000);
    ASSERT_FALSE(icon.id.isEmpty()) << "no tray icon";

    const QPoint centre = icon.frame.center();
    ASSERT_TRUE(SelectionFixtureProcess::xdotool(
        {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"}));
    const WindowInfo menu = shownWindow(pid, isTrayMenu, 5000);
    ASSERT_FALSE(menu.id.isEmpty()) << "the menu did not open";
    EXPECT_GT(menu.frame.right(), 1500);

    SelectionFixtureProcess::xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const WindowInfo& w : visibleWindows(pid)) {
                if (w.id == menu.id)
                    return false;
            }
            return true;
        },
        5000));
}

// The `row`th row of text in the menu shown in `menu`, found on the screen: each run of
// pixel rows that differ from the menu's background, separators (a line or two) aside.
static std::optional<QRect> menuRow(const QRect& menu, int row)
{
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, menu.x(), menu.y(), menu.width(), menu.height())
                            .toImage();
    const QRgb background = shot.pixel(shot.width() - 3, shot.height() / 2);
    QList<std::pair<int, int>> runs;
    int start = -1;
    for (int y = 3; y <= shot.height() - 3; ++y) {
        bool marked = false;
        for (int x = 8; x < shot.width() / 2 && !marked; ++x) {
            const QRgb c = shot.pixel(x, y);
            marked = qAbs(qGray(c) - qGray(background)) > 60;
        }
        if (marked && start < 0)
            start = y;
        if ((!marked || y == shot.height() - 3) && start >= 0) {
            if (y - start > 3)
                runs.append({start, y});
            start = -1;
        }
    }
    if (row >= runs.size())
        return std::nullopt;
    const int middle = (runs[row].first + runs[row].second) / 2;
    return QRect(menu.x() + 10, menu.y() + middle - 2, menu.width() / 3, 4);
}

// The tray's items that open the panel leave it open, whatever program had the keyboard:
// the press that chose the item, however late the desktop-wide watch reads it, is no click
// outside the panel.
TEST_F(ShellApp, TrayItemsThatOpenThePanelLeaveItOpen)
{
    app.setSetting("hoverToOpenNotch", false);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess editor;
    editor.start("mousepad", {"--disable-server", dir.filePath("notes.txt")});
    ASSERT_TRUE(editor.waitForStarted());
    const auto stopEditor = qScopeGuard([&] {
        editor.kill();
        editor.waitForFinished();
    });
    QString editorWindow;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const WindowInfo& w : visibleWindows(editor.processId()))
                editorWindow = w.id;
            return !editorWindow.isEmpty();
        },
        20000))
        << "mousepad never showed";

    ASSERT_TRUE(app.start());
    const qint64 pid = app.process().processId();
    const WindowInfo icon = shownWindow(pid, isTrayIcon, 10000);
    ASSERT_FALSE(icon.id.isEmpty()) << "no tray icon";
    // The height of the notch's own panel (the translation bubble and popup are floating
    // panels too), 0 when it is not shown; none while no snapshot could be read, which
    // says nothing about the panel.
    const auto panelHeight = [&]() -> std::optional<int> {
        const std::optional<WindowDump> shown = app.dump();
        if (!shown)
            return std::nullopt;
        for (const DumpedWindow& w : shown->shown("FloatingPanel")) {
            if (w.objectName == "NotchPanel")
                return w.frame.height();
        }
        return 0;
    };
    const auto panelOpen = [&] { return panelHeight().value_or(0) > 300; };
    const auto panelClosed = [&] {
        const std::optional<int> height = panelHeight();
        return height && *height <= 300;
    };
    const auto click = [](QPoint at) {
        return SelectionFixtureProcess::xdotool(
            {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    };

    int stayedOpen = 0;
    int tries = 0;
    for (int round = 0; round < 4; ++round) {
        struct Item {
            const char* name;
            // Its row in the menu: the title, "Translate selection", then these.
            int row;
        };
        for (const Item item :
            {Item{"Clipboard history", 2}, Item{"Quick translate…", 3}, Item{"Notes", 4}}) {
            SCOPED_TRACE(item.name);
            ++tries;
            SelectionFixtureProcess::xdotool({"windowactivate", "--sync", editorWindow});
            ASSERT_TRUE(click(icon.frame.center()));
            const WindowInfo menu = shownWindow(pid, isTrayMenu, 5000);
            ASSERT_FALSE(menu.id.isEmpty()) << "the menu did not open";
            // The window is mapped before Qt has painted it: its rows are read once two
            // looks at the screen agree.
            std::optional<QRect> frame;
            ASSERT_TRUE(waitUntil(
                [&] {
                    const std::optional<QRect> seen = menuRow(menu.frame, item.row);
                    const bool settled = seen && seen == frame;
                    frame = seen;
                    return settled;
                },
                5000))
                << "the menu shows no such row";
            // Held a moment, as a hand holds it: the item is chosen as the button goes up.
            ASSERT_TRUE(SelectionFixtureProcess::xdotool({"mousemove",
                QString::number(frame->center().x()), QString::number(frame->center().y()),
                "mousedown", "1", "sleep", "0.15", "mouseup", "1"}));
            ASSERT_TRUE(waitUntil(panelOpen, 10000)) << "the panel did not open";
            // The panel closed 0.4 to 1.5 s after opening when it took the choosing press
            // for a click outside; nothing marks the end of that, so it is watched for 3 s.
            if (!waitUntil(panelClosed, 3000))
                ++stayedOpen;
            app.send("collapse\n");
            ASSERT_TRUE(waitUntil(panelClosed, 10000));
        }
    }
    EXPECT_EQ(stayedOpen, tries);
}

TEST_F(ShellApp, AltDWithTextSelectedShowsThePopup)
{
    SessionAccessibility accessibility;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(waitUntil([&] { return dump().shows("FloatingPanel"); }, 10000));
    SelectionFixtureProcess fixture;
    ASSERT_TRUE(fixture.start());
    // Dragged across rather than double-clicked: two clicks count as one double click only
    // if the X server takes them close enough together, which a busy machine may not.
    ASSERT_TRUE(fixture.dragAcross(1, 1));
    // The word is selected before the hot key asks for it.
    ASSERT_TRUE(waitUntil(
        [] { return QGuiApplication::clipboard()->text(QClipboard::Selection) == "quick"; },
        30000));
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"key", "alt+d"}));

    // Beside the notch panel at the top, a second panel near the selection: the popup.
    WindowDump shown;
    const auto popupShown = [&] {
        shown = dump();
        for (const DumpedWindow& panel : shown.shown("FloatingPanel")) {
            if (panel.frame.top() > 60)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(popupShown, 10000)) << shown.text.toStdString();
}

TEST_F(ShellApp, LaunchAtLoginCreatesAndRemovesTheAutostartEntry)
{
    SessionAccessibility accessibility;
    ASSERT_TRUE(app.start());
    app.send("settings\n");
    const AxElement toggle = element("check box", "Open Velmoratix at login");
    ASSERT_TRUE(toggle) << "no launch-at-login switch";

    const QString entry = app.path("config/autostart/velmoratix.desktop");
    ASSERT_EQ(press(toggle), AxResult::success);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(entry); }, 5000));
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The build folder's path holds no character that would need quoting.
    EXPECT_TRUE(text.contains("\nExec=" VX_EXECUTABLE "\n")) << text.toStdString();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();

    ASSERT_EQ(press(toggle), AxResult::success);
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(entry); }, 5000));
}

TEST_F(ShellApp, LanguageChangeRestartsTheProgramInThatLanguage)
{
    SessionAccessibility accessibility;
    ASSERT_TRUE(app.start());
    app.send("settings\n");
    QString window;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = commandOutput(
                "xdotool", {"search", "--onlyvisible", "--name", "^Velmoratix Settings$"});
            return !window.isEmpty();
        },
        10000));
    SelectionFixtureProcess::xdotool({"windowactivate", "--sync", window.section('\n', 0, 0)});
    // The language picker has the keyboard; the next entry after English is Vietnamese.
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"key", "Down"}));
    const QString conf = app.path("config/Velmoratix/Velmoratix.conf");
    ASSERT_TRUE(waitUntil(
        [&] {
            return QSettings(conf, QSettings::IniFormat).value("appLanguage").toString() == "vi";
        },
        5000));

    const AxElement restart = element("push button", "Restart now");
    ASSERT_TRUE(restart);
    ASSERT_EQ(press(restart), AxResult::success);
    ASSERT_TRUE(app.process().waitForFinished(10000));
    EXPECT_EQ(app.process().exitCode(), 0);

    // The new process reads the same settings, so it answers the same channel.
    app.send("settings\n");
    QString vietnamese;
    ASSERT_TRUE(waitUntil(
        [&] {
            vietnamese = commandOutput(
                "xdotool", {"search", "--onlyvisible", "--name", "^Cài đặt Velmoratix$"});
            return !vietnamese.isEmpty();
        },
        15000));
    relaunched
        = commandOutput("xdotool", {"getwindowpid", vietnamese.section('\n', 0, 0)}).toLongLong();
    ASSERT_GT(relaunched, 0);
    EXPECT_NE(relaunched, app.process().processId());
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(relaunched)).canonicalFilePath(),
        QFileInfo(VX_EXECUTABLE).canonicalFilePath());
}

TEST(ShellProcess, WaylandWithoutXWaylandSaysSoAndExits)
{
    AppProcess program;
    ASSERT_TRUE(program.isValid());
    program.environment().remove("DISPLAY");
    program.environment().remove("QT_QPA_PLATFORM");
    program.environment().insert("WAYLAND_DISPLAY", "wayland-0");
    program.environment().insert("XDG_SESSION_TYPE", "wayland");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.process().waitForFinished(10000));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 1);
    const QByteArray message = program.errors();
    EXPECT_EQ(message.count('\n'), 1) << message.constData();
    EXPECT_TRUE(message.contains("XWayland")) << message.constData();
}

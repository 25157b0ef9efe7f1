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
#include <QSettings>
#include <csignal>
#include <gtest/gtest.h>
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
    // The program's accessible element with this role and name, searched depth first.
    static AxElement findElement(AccessibleTree& tree, const AxElement& root, const QString& role,
        const QString& name, int depth = 0)
    {
        if (!root || depth > 25)
            return {};
        if (tree.role(root) == role && tree.name(root) == name)
            return root;
        for (const AxElement& child : tree.children(root)) {
            if (AxElement found = findElement(tree, child, role, name, depth + 1))
                return found;
        }
        return {};
    }
    AxElement element(const QString& role, const QString& name)
    {
        const qint64 pid = app.process().processId();
        AxElement found;
        waitUntil(
            [&] {
                found = readTree<AxElement>(
                    [pid, role, name](AccessibleTree& tree) {
                        return findElement(tree, tree.application(pid), role, name);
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
    // trayer docks the icon in its bar at the top right of the screen.
    WindowInfo icon;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const WindowInfo& w : visibleWindows(pid)) {
                if (w.frame.width() <= 48 && w.frame.height() <= 48 && w.frame.top() < 40
                    && w.frame.left() > 1600)
                    icon = w;
            }
            return !icon.id.isEmpty();
        },
        10000))
        << "no tray icon";

    const QPoint centre = icon.frame.center();
    ASSERT_TRUE(SelectionFixtureProcess::xdotool(
        {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"}));
    WindowInfo menu;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const WindowInfo& w : visibleWindows(pid)) {
                if (w.frame.width() > 150 && w.frame.height() > 300 && w.frame.top() < 100)
                    menu = w;
            }
            return !menu.id.isEmpty();
        },
        5000))
        << "the menu did not open";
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

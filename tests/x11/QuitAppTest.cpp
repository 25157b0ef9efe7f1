// A quit of the running program, by SIGTERM and by the tray menu's Quit, at the moments
// when work is under way on its threads: the program ends promptly, cleanly, and leaves
// no half-written file behind.
#include "media/ClipFixture.h"
#include "platform/AccessibleTree.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "support/TreeReads.h"
#include "x11/DesktopWindows.h"
#include "x11/SelectionFixtureProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace
{

// From the quit to the program's end.
constexpr qint64 kQuitWithinMs = 2000;

// What the program writes to standard error when it ends badly.
const char* const kCrashLines[] = {"terminate called", "Segmentation fault", "Aborted",
    "AddressSanitizer", "QThread: Destroyed while thread", "heap-use-after-free"};

enum class Quit { sigterm, trayMenu };

// The movies every run opens, written once for the whole test program.
struct Movies {
    QTemporaryDir dir;
    // Forty seconds of 720p with a single key frame: every picture of the timeline's
    // strip is decoded forward from the start, which keeps its reading busy for seconds
    // from a file of a few megabytes.
    QString slow = dir.filePath("slow.mp4");
    // A few seconds at a small size with a key frame each second, quick to export.
    QString quick = dir.filePath("quick.mp4");

    bool write()
    {
        test::ClipSpec slowSpec;
        slowSpec.seconds = 40;
        slowSpec.width = 1280;
        slowSpec.height = 720;
        slowSpec.keyInterval = 100000;
        test::ClipSpec quickSpec;
        quickSpec.seconds = 4;
        return dir.isValid() && test::writeClip(slow.toStdString(), slowSpec)
            && test::writeClip(quick.toStdString(), quickSpec);
    }
};

Movies& movies()
{
    static Movies made;
    return made;
}

// One run of the program, in a home of its own, up to the moment of the quit.
class QuitRun
{
public:
    QuitRun()
    {
        app.setSetting("onboarded", true);
        app.setSetting("meeting.meLang", "en-US");
        app.setSetting("meeting.themLang", "en-US");
        app.enableCommands();
    }

    // A copy of the movie in the run's own folder, where the editor's exports go too.
    QByteArray movie(const QString& source)
    {
        QDir().mkpath(app.path("movies"));
        const QString copy = app.path("movies/") + QFileInfo(source).fileName();
        QFile::copy(source, copy);
        return copy.toUtf8();
    }

    // Opens the movie and waits until its first look is done and its strip is being read.
    ::testing::AssertionResult open(const QString& source)
    {
        app.send("video:" + movie(source) + "\n");
        return logged("video thumbnails: ");
    }

    ::testing::AssertionResult logged(const QString& prefix)
    {
        QStringList seen;
        if (app.awaitLogLine(prefix, AppProcess::kSlowMs, &seen))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "no log line " << prefix.toStdString() << " in " << seen.join('\n').toStdString()
            << app.report().toStdString() << app.stacks().toStdString();
    }

    // Half-written files left anywhere in the home: the hidden part files beside a
    // destination and the export's private first phase.
    QStringList partFiles() const
    {
        QStringList found;
        QDirIterator it(app.path(""), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            if (name.endsWith(".part") || name.startsWith("vx-video-"))
                found << it.filePath();
        }
        return found;
    }
    // What the editor saved beside its movies.
    QStringList saved() const { return QDir(app.path("movies")).entryList({"*(*)*"}, QDir::Files); }

    mutable AppProcess app;
};

// Presses the accessible element of the program with this role and name.
bool pressElement(qint64 pid, const QString& role, const QString& name)
{
    auto tree = AccessibleTree::create();
    std::function<AxElement(AccessibleTree&, const AxElement&, int)> find
        = [&](AccessibleTree& t, const AxElement& root, int depth) -> AxElement {
        if (!root || depth > 25)
            return {};
        if (t.role(root) == role && t.name(root) == name)
            return root;
        for (const AxElement& child : t.children(root))
            if (AxElement found = find(t, child, depth + 1))
                return found;
        return {};
    };
    AxElement element;
    waitUntil(
        [&] {
            element = readTree<AxElement>(
                [&](AccessibleTree& t) { return find(t, t.application(pid), 0); }, *tree)
                          .value_or(AxElement());
            return bool(element);
        },
        AppProcess::kSlowMs);
    if (!element)
        return false;
    return readTree<int>([element](AccessibleTree& t) { return t.press(element); }, *tree)
               .value_or(AxResult::failure)
        == AxResult::success;
}

// The program's icon in the tray bar at the top right of the screen; empty when none shows.
WindowInfo trayIcon(qint64 pid)
{
    WindowInfo icon;
    waitUntil(
        [&] {
            for (const WindowInfo& w : visibleWindows(pid))
                if (w.frame.width() <= 48 && w.frame.height() <= 48 && w.frame.top() < 40
                    && w.frame.left() > 1600)
                    icon = w;
            return !icon.id.isEmpty();
        },
        AppProcess::kSlowMs);
    return icon;
}

// Opens the menu of the tray icon, found before the moment (a meeting brings small windows
// of its own to the top of the screen); true once it shows.
bool openTrayMenu(qint64 pid, const WindowInfo& icon)
{
    const QPoint centre = icon.frame.center();
    // A window of the program over the icon (the live meeting's panel) is moved aside, as
    // a user would before reaching the tray.
    for (const WindowInfo& w : visibleWindows(pid))
        if (w.id != icon.id && w.frame.contains(centre))
            SelectionFixtureProcess::xdotool({"windowmove", w.id, "0", "400"});
    // The menu is the new window beside the icon: the notch and its meeting pill sit at
    // the top of the screen too.
    QSet<QString> before;
    for (const WindowInfo& w : visibleWindows(pid))
        before.insert(w.id);
    SelectionFixtureProcess::xdotool(
        {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    return waitUntil(
        [&] {
            for (const WindowInfo& w : visibleWindows(pid))
                if (!before.contains(w.id) && w.frame.height() > 300 && w.frame.right() > 1500)
                    return true;
            return false;
        },
        AppProcess::kSlowMs);
}

struct Moment {
    const char* what;
    // Brings the run to the moment of the quit.
    std::function<::testing::AssertionResult(QuitRun&)> reach;
    // Whether the quit may leave a saved movie: none of these exports may finish.
    bool exports = false;
    // Whether the test reads the program's controls through the accessibility bus.
    bool accessible = false;
    // Whether the tray's menu can be opened at that moment in the test session.
    bool trayMenu = true;
};

// Holds the editor's next export at `step`, starts it with `command` and waits until it
// has got there.
::testing::AssertionResult exportHeldAt(
    QuitRun& run, const QString& step, const QByteArray& command)
{
    if (auto opened = run.open(movies().quick); !opened)
        return opened;
    run.app.send(
        "videohold:" + step.toUtf8() + (step == "join" ? ",2" : "") + "\n" + command + "\n");
    return run.logged("video export: " + step);
}

} // namespace

TEST(QuitApp, EndsWithinTwoSecondsCleanlyAtEveryMoment)
{
    ASSERT_TRUE(movies().write());
    const Moment moments[] = {
        {"right after a long movie is opened",
            [](QuitRun& run) {
                run.app.send("video:" + run.movie(movies().slow) + "\n");
                return ::testing::AssertionResult(waitUntil(
                    [&] {
                        const auto dump = run.app.dump();
                        return dump && dump->shows("VideoEditorWindow");
                    },
                    AppProcess::kSlowMs));
            }},
        {"while the timeline's pictures are read",
            [](QuitRun& run) { return run.open(movies().slow); }},
        {"while the pictures are exported",
            [](QuitRun& run) { return exportHeldAt(run, "pictures", "videotrim:0.5,3.5"); }, true},
        {"while the sections are joined",
            [](QuitRun& run) { return exportHeldAt(run, "join", "videotrim:0.5,3.5"); }, true},
        {"while the index is moved to the front",
            [](QuitRun& run) { return exportHeldAt(run, "index", "videotrim:0.5,3.5"); }, true},
        {"while a GIF is made",
            [](QuitRun& run) { return exportHeldAt(run, "gif", "videodemo:1,gif"); }, true},
        {"while the movie is compressed",
            [](QuitRun& run) { return exportHeldAt(run, "compress", "videosave:small"); }, true},
        {"while a meeting starts",
            [](QuitRun& run) {
                run.app.send("meeting:start\nmeeting:state\n");
                return run.logged("meeting phase=");
            },
            // In the test session the tray icon's menu does not open while the live
            // meeting's windows show; that moment is quit by the signal only.
            false, false, false},
        {"right after launch at login is switched",
            [](QuitRun& run) {
                run.app.send("settings\n");
                return ::testing::AssertionResult(pressElement(
                    run.app.process().processId(), "check box", "Open Velmoratix at login"));
            },
            false, true},
    };
    for (const Moment& moment : moments) {
        for (const Quit quit : {Quit::sigterm, Quit::trayMenu}) {
            if (quit == Quit::trayMenu && !moment.trayMenu)
                continue;
            const char* how = quit == Quit::sigterm ? "SIGTERM" : "the tray's Quit";
            SCOPED_TRACE(std::string(moment.what) + ", by " + how);
            std::optional<SessionAccessibility> accessibility;
            if (moment.accessible)
                accessibility.emplace();
            QuitRun run;
            ASSERT_TRUE(run.app.isValid() && run.app.useOwnHomeAndRuntimeFolder());
            ASSERT_TRUE(run.app.startAndWait()) << run.app.report().toStdString();
            const qint64 pid = run.app.process().processId();
            const WindowInfo icon = quit == Quit::trayMenu ? trayIcon(pid) : WindowInfo();
            ASSERT_TRUE(quit == Quit::sigterm || !icon.id.isEmpty()) << "no tray icon";
            ASSERT_TRUE(moment.reach(run));
            if (quit == Quit::trayMenu)
                ASSERT_TRUE(openTrayMenu(pid, icon)) << "the tray menu did not open";

            QElapsedTimer took;
            took.start();
            if (quit == Quit::sigterm)
                ::kill(pid_t(pid), SIGTERM);
            else
                // Quit is the menu's last item.
                SelectionFixtureProcess::xdotool({"key", "Up", "Return"});
            const bool ended = run.app.waitForExit(AppProcess::kSlowMs);
            const qint64 ms = took.elapsed();
            std::printf("quit %s, by %s: %lld ms\n", moment.what, how, ms);
            std::fflush(stdout);

            EXPECT_TRUE(ended) << run.app.report().toStdString();
            EXPECT_LT(ms, kQuitWithinMs);
            const QByteArray errors = run.app.errors();
            for (const char* crash : kCrashLines)
                EXPECT_FALSE(errors.contains(crash)) << errors.toStdString();
            EXPECT_EQ(run.partFiles(), QStringList());
            if (moment.exports)
                EXPECT_EQ(run.saved(), QStringList());
        }
    }
}

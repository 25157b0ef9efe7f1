// A quit of the running program, by SIGTERM and by the tray menu's Quit, at the moments
// when work is under way on its threads: the program ends promptly, cleanly, and leaves
// no half-written file behind.
#include "media/ClipFixture.h"
#include "platform/AccessibleTree.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "support/TreeReads.h"
#include "x11/DesktopWindows.h"
#include "x11/PrivateDisplay.h"
#include "x11/SelectionFixtureProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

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

namespace
{

// A picture of noise, which no encoder makes small or quick.
QImage noise(int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    QRandomGenerator random(side);
    for (int y = 0; y < side; ++y)
        random.fillRange(reinterpret_cast<quint32*>(picture.scanLine(y)), side);
    return picture;
}

// The pictures the editor saved into the run's pictures folder.
QStringList savedPictures(const AppProcess& app)
{
    QStringList found;
    QDirIterator it(
        app.path("home"), {"*.png", "*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("/Pictures/"))
            found << path;
    }
    return found;
}

// How far the program has got: its processor time, and the bytes it has read and written.
QByteArray workDone(qint64 pid)
{
    QByteArray done;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // User and system time, the 14th and 15th fields: the 12th and 13th after the name.
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        done += fields.value(11) + ' ' + fields.value(12);
    }
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (io.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("rchar:") || line.startsWith("wchar:"))
                done += ' ' + line;
    }
    return done;
}

// Waits for the program to end by itself while it gets on with its work (a long save on a
// busy machine takes what it takes); gives up only once nothing has moved for `stillMs`.
// True when it ended normally with status 0.
bool endsWhileGettingOn(AppProcess& app, int stillMs = AppProcess::kSlowMs)
{
    const qint64 pid = app.process().processId();
    QByteArray last = workDone(pid);
    QElapsedTimer still;
    still.start();
    while (app.process().state() != QProcess::NotRunning && !app.process().waitForFinished(250)) {
        const QByteArray now = workDone(pid);
        if (now != last) {
            last = now;
            still.restart();
        } else if (still.hasExpired(stillMs)) {
            return false;
        }
    }
    return app.waitForExit(0);
}

// Opens `picture` in the image editor and presses `keys` there (Ctrl+S saves; Ctrl+Return
// is "Done": copy, save and close), as the user does; true once the save has begun.
::testing::AssertionResult saveInEditor(
    QuitRun& run, const QString& picture, const QString& keys = "ctrl+s")
{
    run.app.send("editor:" + picture.toUtf8() + "\n");
    const bool focused = waitUntil(
        [&] {
            const auto dump = run.app.dump();
            if (!dump)
                return false;
            const QList<DumpedWindow> editors = dump->shown("EditorWindow");
            return !editors.isEmpty() && editors.first().key;
        },
        AppProcess::kSlowMs);
    if (!focused)
        return ::testing::AssertionFailure()
            << "the editor never had the keyboard " << run.app.report().toStdString();
    SelectionFixtureProcess::xdotool({"key", keys});
    return run.logged("editor: saving ");
}

} // namespace

// A save the user asked for is finished by the quit, however long it takes: a quit half a
// second into the save of a large picture waits for it, saying so, and ends with the
// whole picture written and nothing half-written left. "Done" copies as well: the copy
// reaches the history although the quit closed its window.
TEST(QuitApp, AQuitHalfASecondIntoALongPictureSaveWritesTheWholePicture)
{
    for (const QString keys : {"ctrl+s", "ctrl+Return"}) {
        const bool done = keys == "ctrl+Return";
        SCOPED_TRACE(done ? "Done" : "Save");
        QuitRun run;
        ASSERT_TRUE(run.app.isValid() && run.app.useOwnHomeAndRuntimeFolder());
        const QString source = run.app.path("large.jpg");
        ASSERT_TRUE(noise(6000).save(source, "JPEG", 90));
        ASSERT_TRUE(run.app.startAndWait()) << run.app.report().toStdString();
        ASSERT_TRUE(saveInEditor(run, source, keys));
        // The user's moment: half a second after the key, the quit.
        QThread::msleep(500);
        QElapsedTimer took;
        took.start();
        ::kill(pid_t(run.app.process().processId()), SIGTERM);
        const bool ended = endsWhileGettingOn(run.app);
        std::printf("quit 0.5 s into %s of a 6000x6000 picture: %lld ms\n",
            done ? "Done" : "the save", took.elapsed());
        std::fflush(stdout);
        EXPECT_TRUE(ended) << run.app.report().toStdString();

        const QStringList saved = savedPictures(run.app);
        ASSERT_EQ(saved.size(), 1) << run.app.report().toStdString();
        std::printf("saved %s: %lld bytes\n", qPrintable(QFileInfo(saved[0]).fileName()),
            QFileInfo(saved[0]).size());
        // Whole: the picture's size in its header, and its last chunk at the end.
        QImageReader reader(saved[0]);
        EXPECT_GE(reader.size().width(), 6000);
        EXPECT_GE(reader.size().height(), 6000);
        QFile file(saved[0]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.seek(file.size() - 12));
        EXPECT_EQ(file.read(12).mid(4, 4), "IEND");
        EXPECT_EQ(run.partFiles(), QStringList());
        if (!done)
            continue;
        // The copy: one picture clip in the saved history, its file beside it.
        QFile history(run.app.path("data/Velmoratix/clips.json"));
        ASSERT_TRUE(history.open(QIODevice::ReadOnly)) << run.app.report().toStdString();
        const QJsonArray clips = QJsonDocument::fromJson(history.readAll()).array();
        ASSERT_EQ(clips.size(), 1);
        const QString image = clips[0].toObject().value("imageFile").toString();
        const QFileInfo copied(run.app.path("data/Velmoratix/images/" + image));
        EXPECT_TRUE(!image.isEmpty() && copied.size() > 0) << image.toStdString();
        std::printf("copied into the history: %s, %lld bytes\n", qPrintable(image), copied.size());
    }
}

// A history whose read never ends (clips.json on a dead network folder; a FIFO stands in)
// holds nothing: the quit ends promptly and lets go of the profile, and the next start
// runs.
TEST(QuitApp, AQuitWithTheHistoryReadStalledEndsAndTheNextStartRuns)
{
    QuitRun run;
    ASSERT_TRUE(run.app.isValid() && run.app.useOwnHomeAndRuntimeFolder());
    const QString data = run.app.path("data/Velmoratix");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::mkfifo(QFile::encodeName(data + "/clips.json").constData(), 0600), 0);
    for (const char* start : {"first", "next"}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(run.app.startAndWait()) << run.app.report().toStdString();
        QElapsedTimer took;
        took.start();
        ::kill(pid_t(run.app.process().processId()), SIGTERM);
        const bool ended = run.app.waitForExit(10000);
        std::printf("%s start, quit with the history read stalled: %lld ms, %s\n", start,
            took.elapsed(), ended ? "ended" : "still running");
        std::fflush(stdout);
        ASSERT_TRUE(ended) << run.app.report().toStdString() << run.app.stacks().toStdString();
        EXPECT_LT(took.elapsed(), 3000);
    }
    EXPECT_FALSE(run.app.errors().contains("already running")) << run.app.errors().toStdString();
}

// Under a file-size limit (ulimit -f), a save past it is a failed write like any other:
// the editor says why, the program goes on, and no part file is left.
TEST(QuitApp, ASavePastTheFileSizeLimitFailsWithItsMessageAndTheProgramGoesOn)
{
    QuitRun run;
    ASSERT_TRUE(run.app.isValid() && run.app.useOwnHomeAndRuntimeFolder());
    const QString source = run.app.path("noise.jpg");
    ASSERT_TRUE(noise(1500).save(source, "JPEG", 90));
    run.app.process().setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // As `ulimit -f 300` does: 300 blocks of 1 KiB.
        const rlimit limit{300 * 1024, 300 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_TRUE(run.app.startAndWait()) << run.app.report().toStdString();
    ASSERT_TRUE(saveInEditor(run, source));
    // What the editor's toast says after "Couldn't save:".
    ASSERT_TRUE(run.logged("editor: not saved: "));
    const std::optional<WindowDump> dump = run.app.dump();
    ASSERT_TRUE(dump) << run.app.report().toStdString();
    EXPECT_EQ(dump->logLine("editor: not saved: "),
        "editor: not saved: the file is too large for this disk");
    EXPECT_EQ(run.app.process().state(), QProcess::Running) << run.app.report().toStdString();
    EXPECT_EQ(savedPictures(run.app), QStringList());
    EXPECT_EQ(run.partFiles(), QStringList());
    // The signal is caught rather than ignored, so the programs it starts get it back.
    QFile status(QStringLiteral("/proc/%1/status").arg(run.app.process().processId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QString lines = QString::fromLatin1(status.readAll());
    const auto mask = [&](const QString& name) {
        const QRegularExpression line(
            QStringLiteral("^%1:\\s*([0-9a-f]+)$").arg(name), QRegularExpression::MultilineOption);
        return line.match(lines).captured(1).toULongLong(nullptr, 16);
    };
    const quint64 bit = quint64(1) << (SIGXFSZ - 1);
    EXPECT_EQ(mask("SigIgn") & bit, 0u);
    EXPECT_NE(mask("SigCgt") & bit, 0u);
    EXPECT_TRUE(run.app.stop()) << run.app.report().toStdString();
}

namespace
{

// A folder on a disk that stopped answering: a FUSE folder whose writes wait in the kernel,
// past any signal, until it is let go (which ends them with an error).
class StalledFolder
{
public:
    explicit StalledFolder(const QString& at)
        : at_(at)
    {
        if (!QFileInfo::exists("/dev/fuse") || !QDir().mkpath(at))
            return;
        daemon_.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon_.start("/usr/bin/python3", {VX_STALLED_FOLDER, at, "-f"});
        if (!daemon_.waitForStarted(AppProcess::kSlowMs))
            return;
        mounted_ = waitUntil([&] { return isMounted(); }, AppProcess::kSlowMs);
    }
    ~StalledFolder() { letGo(); }
    bool isMounted() const
    {
        QFile mounts("/proc/self/mounts");
        return mounts.open(QIODevice::ReadOnly)
            && mounts.readAll().contains(' ' + QFile::encodeName(at_) + ' ');
    }
    // Ends every write waiting on the folder, as a disk that answers again with an error:
    // the end of the folder's daemon aborts its connection, and each request waiting on it
    // fails. Its mount point is then taken away.
    void letGo()
    {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished(AppProcess::kSlowMs);
        }
        if (isMounted())
            QProcess::execute("fusermount3", {"-u", "-z", at_});
        mounted_ = false;
    }
    bool mounted() const { return mounted_; }

private:
    QString at_;
    QProcess daemon_;
    bool mounted_ = false;
};

// The whole of a saved PNG: its size in its header, its last chunk at its end.
void expectWholePng(const QString& path, int side)
{
    QImageReader reader(path);
    EXPECT_GE(reader.size().width(), side);
    EXPECT_GE(reader.size().height(), side);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(file.size() - 12));
    const QByteArray last = file.read(12).mid(4, 4);
    std::printf("saved %s: %lld bytes, last chunk %s\n", qPrintable(QFileInfo(path).fileName()),
        file.size(), last.constData());
    std::fflush(stdout);
    EXPECT_EQ(last, "IEND");
}

} // namespace

// A save into a folder whose disk stopped answering is given up at a quit after its stall
// period, however busy the program is meanwhile ("Saving…" is shown), and the thread stuck
// in the kernel keeps the process, but not the profile: the next start runs at once.
TEST(QuitApp, AQuitGivingUpAStalledSaveLetsTheNextStartRun)
{
    QuitRun run;
    ASSERT_TRUE(run.app.isValid() && run.app.useOwnHomeAndRuntimeFolder());
    const QString source = run.app.path("picture.jpg");
    ASSERT_TRUE(noise(800).save(source, "JPEG", 90));
    StalledFolder pictures(run.app.path("home/Pictures/Velmoratix"));
    if (!pictures.mounted())
        GTEST_SKIP() << "no FUSE here (/dev/fuse, python3-fuse)";
    ASSERT_TRUE(run.app.startAndWait()) << run.app.report().toStdString();
    ASSERT_TRUE(saveInEditor(run, source));

    QElapsedTimer took;
    took.start();
    ::kill(pid_t(run.app.process().processId()), SIGTERM);
    // Asked again while it waits, it says what it keeps.
    EXPECT_TRUE(run.logged("quit: finishing "));
    ::kill(pid_t(run.app.process().processId()), SIGTERM);
    EXPECT_TRUE(waitUntil(
        [&] { return run.app.errors().contains("Still finishing"); }, AppProcess::kSlowMs))
        << run.app.report().toStdString();
    ASSERT_TRUE(waitUntil([&] { return run.app.errors().contains("Given up at quit"); }, 60000))
        << run.app.report().toStdString();
    std::printf("quit giving up the stalled save: %lld ms\n", took.elapsed());
    std::fflush(stdout);

    AppProcess next;
    ASSERT_TRUE(next.isValid());
    next.environment() = run.app.environment();
    QElapsedTimer starting;
    starting.start();
    // It reads the same settings, so it answers the old run's command file.
    const bool started
        = next.start() && run.app.dump().has_value() && next.process().state() == QProcess::Running;
    std::printf("the next start, the old process still stuck in the kernel: %s in %lld ms\n",
        started ? "runs" : "did not run", starting.elapsed());
    std::fflush(stdout);
    EXPECT_TRUE(started) << next.report().toStdString() << next.stacks().toStdString();
    EXPECT_FALSE(next.errors().contains("already running")) << next.errors().toStdString();
    EXPECT_TRUE(next.stop()) << next.report().toStdString();

    // The disk answers at last (with an error): the old process ends.
    pictures.letGo();
    EXPECT_TRUE(waitUntil(
        [&] { return run.app.process().state() == QProcess::NotRunning; }, AppProcess::kSlowMs));
}

// The display going away during a long save (the session ended, the server crashed) does not
// lose the picture: it is written whole, as at a quit, and the program then ends.
TEST(QuitApp, TheDisplayEndingDuringALongSaveWritesTheWholePicture)
{
    PrivateDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "no X server of the test's own";
    QuitRun run;
    ASSERT_TRUE(run.app.isValid() && run.app.useOwnHomeAndRuntimeFolder());
    run.app.environment().insert("DISPLAY", display.name());
    const QString source = run.app.path("large.jpg");
    ASSERT_TRUE(noise(6000).save(source, "JPEG", 90));
    ASSERT_TRUE(run.app.startAndWait()) << run.app.report().toStdString();

    run.app.send("editor:" + source.toUtf8() + "\n");
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dump = run.app.dump();
            return dump && !dump->shown("EditorWindow").isEmpty()
                && dump->shown("EditorWindow").first().key;
        },
        AppProcess::kSlowMs))
        << run.app.report().toStdString();
    QProcess press;
    QProcessEnvironment on = QProcessEnvironment::systemEnvironment();
    on.insert("DISPLAY", display.name());
    press.setProcessEnvironment(on);
    press.start("xdotool", {"key", "ctrl+s"});
    ASSERT_TRUE(press.waitForFinished(AppProcess::kSlowMs));
    ASSERT_TRUE(run.logged("editor: saving "));

    QElapsedTimer took;
    took.start();
    display.end();
    endsWhileGettingOn(run.app);
    ASSERT_EQ(run.app.process().state(), QProcess::NotRunning) << run.app.report().toStdString();
    std::printf("the display ended during the save: the program ended %lld ms later, status %d\n",
        took.elapsed(), run.app.process().exitCode());
    std::fflush(stdout);
    const QStringList saved = savedPictures(run.app);
    ASSERT_EQ(saved.size(), 1) << run.app.report().toStdString();
    expectWholePng(saved[0], 6000);
    EXPECT_EQ(run.partFiles(), QStringList());
    for (const char* crash : kCrashLines)
        EXPECT_FALSE(run.app.errors().contains(crash)) << run.app.report().toStdString();
}

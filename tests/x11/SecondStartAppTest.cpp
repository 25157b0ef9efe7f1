#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "x11/PrivateDisplay.h"

#include <QClipboard>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{

// Copies with xclip, which keeps serving the clipboard in the background.
bool copy(const QByteArray& content)
{
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard"});
    if (!xclip.waitForStarted(AppProcess::kSlowMs))
        return false;
    xclip.write(content);
    xclip.closeWriteChannel();
    return xclip.waitForFinished(AppProcess::kSlowMs) && xclip.exitCode() == 0;
}

QSet<QString> savedTexts(const QString& path)
{
    QFile f(path);
    QSet<QString> texts;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QJsonValue& clip : QJsonDocument::fromJson(f.readAll()).array())
            texts.insert(clip[QLatin1String("text")].toString());
    }
    return texts;
}

QRect panelFrame(AppProcess& app)
{
    const auto dump = app.dump();
    const QList<DumpedWindow> panels = dump ? dump->shown("FloatingPanel") : QList<DumpedWindow>();
    return panels.isEmpty() ? QRect() : panels.first().frame;
}

} // namespace

// A second start on the same profile (an autostart beside a start by hand) hands over to
// the running program: it ends at once with status 0 and one line saying why, the running
// program opens its panel, and a burst of copies around it is kept whole, every save of
// the history succeeding. A program that was killed keeps no later one from starting.
TEST(SecondStart, HandsOverToTheRunningProgramWhichKeepsEveryClip)
{
    AppProcess first;
    ASSERT_TRUE(first.isValid());
    first.setSetting("onboarded", true);
    first.enableCommands();
    ASSERT_TRUE(first.startAndWait()) << first.report().constData();
    QRect collapsed;
    ASSERT_TRUE(
        waitUntil([&] { return !(collapsed = panelFrame(first)).isEmpty(); }, AppProcess::kSlowMs))
        << "the notch panel never showed";

    const QString history = first.path("data/Velmoratix/clips.json");
    QStringList copied;
    // Each copy waits until the history holds it, so none is skipped for the next one.
    const auto burst = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const QString text = QStringLiteral("burst copy %1").arg(i);
            ASSERT_TRUE(copy(text.toUtf8()));
            copied << text;
            ASSERT_TRUE(
                waitUntil([&] { return savedTexts(history).contains(text); }, AppProcess::kSlowMs))
                << "never saved: " << text.toStdString() << "\n"
                << first.report().constData();
        }
    };
    burst(0, 10);

    // The same profile: settings, data, cache, runtime folder and display. Two later
    // starts at one instant both hand over, each with status 0 and one line.
    AppProcess second;
    AppProcess third;
    ASSERT_TRUE(second.isValid() && third.isValid());
    second.environment() = first.environment();
    third.environment() = first.environment();
    ASSERT_TRUE(second.start()) << second.report().constData();
    ASSERT_TRUE(third.start()) << third.report().constData();
    for (AppProcess* later : {&second, &third}) {
        ASSERT_TRUE(later->process().waitForFinished(AppProcess::kSlowMs))
            << later->report().constData();
        EXPECT_EQ(later->process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later->process().exitCode(), 0) << later->report().constData();
        const QList<QByteArray> said = later->errors().trimmed().split('\n');
        EXPECT_EQ(said.size(), 1) << later->report().constData();
        EXPECT_TRUE(said.last().contains("already running")) << later->report().constData();
    }

    EXPECT_TRUE(waitUntil(
        [&] {
            const QRect now = panelFrame(first);
            return now.height() > collapsed.height() && now.width() > collapsed.width();
        },
        AppProcess::kSlowMs))
        << "the running program's panel did not open";

    burst(10, 20);
    // The history as the program keeps it after a quit, each copy once.
    ASSERT_TRUE(first.stop()) << first.report().constData();
    EXPECT_EQ(savedTexts(history), QSet<QString>(copied.cbegin(), copied.cend()));
    EXPECT_FALSE(first.errors().contains("could not be saved")) << first.report().constData();
    // Taking the clipboard back ends the last xclip.
    QGuiApplication::clipboard()->setText("done");

    // A program killed outright leaves its lock and its socket behind; neither keeps the
    // next start from running. Both answer the command file that the profile names.
    AppProcess killed;
    killed.environment() = first.environment();
    ASSERT_TRUE(killed.start()) << killed.report().constData();
    ASSERT_TRUE(first.dump()) << killed.report().constData();
    killed.process().kill();
    ASSERT_TRUE(killed.process().waitForFinished(AppProcess::kSlowMs));
    AppProcess next;
    next.environment() = first.environment();
    ASSERT_TRUE(next.start()) << next.report().constData();
    ASSERT_TRUE(first.dump()) << next.report().constData();
    EXPECT_TRUE(next.stop()) << next.report().constData();
}

namespace
{

struct FileState {
    QByteArray content;
    qint64 modified = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path)
{
    QFile f(path);
    struct stat st {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return {f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Starts a program past its onboarding, with its command channel on.
bool startOnboarded(AppProcess& app)
{
    if (!app.isValid())
        return false;
    app.setSetting("onboarded", true);
    app.enableCommands();
    return app.startAndWait();
}

bool copyAndWaitForSave(AppProcess& app, const QString& history, const QString& text)
{
    return copy(text.toUtf8())
        && waitUntil([&] { return savedTexts(history).contains(text); }, AppProcess::kSlowMs);
}

} // namespace

// One program per profile, whatever the display: a start on another display with the same
// data says where the program runs, on its own display and on stderr, and ends with status
// 1 without touching the data; the program on the first display keeps every copy.
TEST(SecondStart, AStartOnAnotherDisplayWithTheSameDataLeavesItAlone)
{
    PrivateDisplay other;
    ASSERT_FALSE(other.name().isEmpty()) << "no second X server";
    AppProcess first;
    ASSERT_TRUE(startOnboarded(first)) << first.report().constData();
    const QString history = first.path("data/Velmoratix/clips.json");
    QStringList copied;
    for (int i = 0; i < 3; ++i) {
        copied << QStringLiteral("copy on the first display %1").arg(i);
        ASSERT_TRUE(copyAndWaitForSave(first, history, copied.last()))
            << first.report().constData();
    }
    const FileState before = stateOf(history);
    const QStringList dataBefore
        = QDir(first.path("data/Velmoratix")).entryList(QDir::AllEntries | QDir::Hidden);

    AppProcess elsewhere;
    elsewhere.environment() = first.environment();
    elsewhere.environment().insert("DISPLAY", other.name());
    ASSERT_TRUE(elsewhere.start()) << elsewhere.report().constData();
    // It says so on its own display, in a note of its own.
    EXPECT_TRUE(waitUntil(
        [&] {
            QProcess search;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", other.name());
            search.setProcessEnvironment(env);
            search.start("xdotool", {"search", "--onlyvisible", "--name", "^Velmoratix$"});
            return search.waitForFinished(AppProcess::kSlowMs) && search.exitCode() == 0;
        },
        AppProcess::kSlowMs))
        << elsewhere.report().constData();
    ASSERT_TRUE(elsewhere.process().waitForFinished(AppProcess::kSlowMs))
        << elsewhere.report().constData();
    EXPECT_EQ(elsewhere.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(elsewhere.process().exitCode(), 1);
    const QByteArray said = elsewhere.errors();
    EXPECT_TRUE(said.contains("already running on display " + qgetenv("DISPLAY")))
        << said.constData();
    EXPECT_EQ(stateOf(history), before);
    EXPECT_EQ(
        QDir(first.path("data/Velmoratix")).entryList(QDir::AllEntries | QDir::Hidden), dataBefore);

    copied << QStringLiteral("copy on the first display after");
    ASSERT_TRUE(copyAndWaitForSave(first, history, copied.last())) << first.report().constData();
    ASSERT_TRUE(first.stop()) << first.report().constData();
    EXPECT_EQ(savedTexts(history), QSet<QString>(copied.cbegin(), copied.cend()));
    QGuiApplication::clipboard()->setText("done");
}

// A program killed inside a pid namespace, as containers and sandboxes start it, leaves a
// lock that its successor, given the same pid in a namespace of its own, still takes.
TEST(SecondStart, AProgramKilledInAPidNamespaceKeepsNoLaterOneOut)
{
    QProcess probe;
    probe.start(
        "unshare", {"--user", "--map-root-user", "--pid", "--fork", "--mount-proc", "true"});
    if (!probe.waitForFinished(AppProcess::kSlowMs) || probe.exitCode() != 0)
        GTEST_SKIP() << "no pid namespaces here";

    AppProcess app;
    ASSERT_TRUE(app.isValid());
    app.setSetting("onboarded", true);
    app.enableCommands();
    const QStringList inNamespace = {"--user", "--map-root-user", "--pid", "--fork", "--mount-proc",
        "--kill-child", QStringLiteral(VX_EXECUTABLE)};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "start after the kill");
        QProcess& process = app.process();
        process.setProcessEnvironment(app.environment());
        process.start("unshare", inNamespace);
        ASSERT_TRUE(process.waitForStarted(AppProcess::kSlowMs));
        ASSERT_TRUE(app.dump()) << app.report().constData();
        // unshare's child is the program, pid 1 of its namespace: --kill-child ends it with
        // SIGKILL when unshare is killed.
        process.kill();
        ASSERT_TRUE(process.waitForFinished(AppProcess::kSlowMs));
    }
}

// Every file the program makes in the profile is the user's alone from its creation, and
// the folders that hold the data and the runtime files too.
TEST(SecondStart, EveryFileOfTheProfileIsPrivate)
{
    AppProcess app;
    ASSERT_TRUE(startOnboarded(app)) << app.report().constData();
    const QString history = app.path("data/Velmoratix/clips.json");
    ASSERT_TRUE(copyAndWaitForSave(app, history, "a private copy")) << app.report().constData();
    // Looked at while the program runs (its lock, its socket and its run's folder are
    // there) and once it has ended.
    struct Kind {
        const char* name;
        QRegularExpression path;
        bool seen = false;
    };
    std::vector<Kind> kinds = {
        {"the lock", QRegularExpression("data/Velmoratix/velmoratix\\.lock$")},
        {"the history", QRegularExpression("data/Velmoratix/clips\\.json$")},
        {"the settings", QRegularExpression("config/.*\\.conf$")},
        {"the socket", QRegularExpression("run/velmoratix-[0-9a-f]+\\.socket$")},
        {"the run's lock", QRegularExpression("run/Velmoratix/.*")},
    };
    const auto look = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const char* folder : {"data", "config", "cache", "run"}) {
            QDirIterator it(app.path(folder),
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                struct stat st {
                };
                ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
                const mode_t mode = st.st_mode & 0777;
                const bool folderEntry = S_ISDIR(st.st_mode);
                // A socket's mode says nothing: its folder keeps others out. The folders
                // of the data and of the runtime are the user's alone; the others (made as
                // the desktop makes them) hold no file others may read.
                const bool privateFolder = path.contains(QLatin1String("/data/"))
                    || path.contains(QLatin1String("/run/"));
                if (S_ISSOCK(st.st_mode))
                    EXPECT_EQ(mode & 0077, 0u) << path.toStdString();
                else if (!folderEntry)
                    EXPECT_EQ(mode, 0600u) << path.toStdString();
                else if (privateFolder)
                    EXPECT_EQ(mode, 0700u) << path.toStdString();
                for (Kind& kind : kinds)
                    kind.seen = kind.seen || kind.path.match(path).hasMatch();
            }
        }
    };
    look("while it runs");
    ASSERT_TRUE(app.stop()) << app.report().constData();
    look("after it ended");
    for (const Kind& kind : kinds)
        EXPECT_TRUE(kind.seen) << kind.name;
    QGuiApplication::clipboard()->setText("done");
}

// A movie that never answers (a pipe with nobody writing stands in for a stalled network
// folder) keeps nothing waiting: the program answers its command channel, the editor says it
// is opening, and a quit ends the program without waiting out the stalled read, after which it
// starts again. A main thread stuck in the read would never answer the dump at all, and a quit
// that waited on it would last the quit's whole stall period (10 s).
TEST(SecondStart, AMovieThatNeverAnswersFreezesNothing)
{
    AppProcess app;
    ASSERT_TRUE(startOnboarded(app)) << app.report().constData();
    const QString movie = app.path("movie.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(movie).constData(), 0600), 0);
    ASSERT_TRUE(app.send("video:" + movie.toUtf8() + "\n"));
    ASSERT_TRUE(app.awaitLogLine("video open: movie.mp4")) << app.report().constData();
    const auto dump = app.dump(AppProcess::kSlowMs);
    ASSERT_TRUE(dump) << app.report().constData();
    const QList<DumpedWindow> editors = dump->shown("VideoEditorWindow");
    ASSERT_EQ(editors.size(), 1) << dump->text.toStdString();
    EXPECT_TRUE(editors.first().texts.join(u'\n').contains("movie.mp4"))
        << dump->text.toStdString();

    QElapsedTimer quit;
    quit.start();
    EXPECT_TRUE(app.stop(AppProcess::kSlowMs)) << app.report().constData();
    EXPECT_LT(quit.elapsed(), 9000);
    ASSERT_TRUE(app.startAndWait()) << app.report().constData();
    EXPECT_TRUE(app.stop()) << app.report().constData();
}

// A run killed while it saved a picture or an export leaves its part file beside it, and
// its notes of that file may be gone (a logout empties the runtime folder): the next start
// removes such parts from the pictures and movies folders, and only them.
TEST(SecondStart, PartsAKilledRunLeftBesideThePicturesAndMoviesGoAtTheNextStart)
{
    AppProcess app;
    ASSERT_TRUE(app.isValid());
    ASSERT_TRUE(app.useOwnHomeAndRuntimeFolder());
    const QString home = app.environment().value("HOME");
    QStringList parts, kept;
    for (const QString& folder : {home + "/Pictures/Velmoratix", home + "/Videos/Velmoratix"}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        parts << folder + "/.saved.mp4.Ab12Cd.part";
        kept << folder + "/saved.mp4";
    }
    for (const QString& file : parts + kept) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half written");
    }
    ASSERT_TRUE(startOnboarded(app)) << app.report().constData();
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::none_of(
                parts.begin(), parts.end(), [](const QString& p) { return QFile::exists(p); });
        },
        AppProcess::kSlowMs));
    for (const QString& file : std::as_const(kept))
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

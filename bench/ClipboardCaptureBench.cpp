// The clipboard history's main road beside CopyQ, both running in the same session and
// seeing the same copies:
// - a burst of distinct copies 20, 50 and 100 ms apart, made by an owner in this process
//   that takes the clipboard over at exact times: how many each recorded (every
//   take-over is a change the X server reports);
// - the same burst made by real owners, one `xclip` process per copy as a script or a
//   password manager makes them, each ending when the next one takes the clipboard over,
//   each copy made the interval after the X server reported the one before (and, apart,
//   started by the clock): beside what each program recorded, the changes the X server
//   reported (XFixes), their spacing by the server's clock, and why each change our
//   reader did not get was missed;
// - one large text copy (10 and 100 MB): CPU time of our GUI thread to record it and to
//   open the notch on it, resident memory it added (CopyQ: the whole process tree's CPU
//   and memory for the same copy and for showing its window); the same for a copy of
//   2 KB (argument 0), the share of those costs that does not grow with the copy;
// - a list of 100,000 files copied at once: how long the GUI thread goes without answering;
// - a big history: 500 distinct 1 MB text copies, and apart from them 100 screenshots
//   (PNG): peak resident memory and CPU time, each of the program's own process and of the
//   processes it started (text recognition here, the clipboard reader in CopyQ), how long
//   the last copy takes to be stored, and how quickly the GUI thread answers throughout.
// - the notch's capture page opened on twenty recordings: how long the GUI thread goes
//   without answering and the memory the thumbnails take.
// CopyQ is skipped, with a note, where it is not installed; VX_SUBJECT names another build
// to measure in place of this one. Run inside a session:
//   scripts/x11-session.sh build/bench/clipboard_capture_bench
#include "bench/BenchSubject.h"
#include "bench/OffscreenMain.h"
#include "bench/ProcessStats.h"
#include "bench/TrayDock.h"
#include "tests/platform/X11ClipboardOwner.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace
{

QString copyqPath()
{
    return QStandardPaths::findExecutable("copyq");
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Until the process tree has used no CPU for `quietMs`.
void waitIdle(qint64 pid, int quietMs = 300, int timeoutMs = 120000)
{
    ProcessStats::waitForQuiet(pid, quietMs, timeoutMs);
}

// Our program with a returning user's settings and the command channel on.
struct Ours : BenchSubject {
    QString commands() const { return home.filePath("commands/file"); }
    QString clipsPath() const { return home.filePath("data/Velmoratix/clips.json"); }
    QString tracePath() const { return home.filePath("clipboard-trace.txt"); }
    bool launch(int historyLimit = 300)
    {
        QDir().mkpath(home.filePath("commands"));
        QFile::setPermissions(
            home.filePath("commands"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSettings settings(
            home.filePath("config/Velmoratix/Velmoratix.conf"), QSettings::IniFormat);
        settings.setValue("onboarded", true);
        settings.setValue("historyLimit", historyLimit);
        settings.setValue("debugCommandFile", commands());
        settings.sync();
        // The reader's trace of changes and reads, for the copies a burst misses.
        qputenv("VX_CLIPBOARD_TRACE", tracePath().toUtf8());
        const bool started = start(program(VX_EXECUTABLE), {});
        qunsetenv("VX_CLIPBOARD_TRACE");
        return started;
    }
    void command(const QByteArray& line)
    {
        QFile f(commands());
        f.open(QIODevice::WriteOnly | QIODevice::Append);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write(line + '\n');
    }
    QJsonArray clips() const
    {
        QFile f(clipsPath());
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).array()
                                           : QJsonArray();
    }
};

// CopyQ with its own configuration, driven by its command line.
struct Reference : BenchSubject {
    bool launch(int maxItems)
    {
        if (!start(copyqPath(), {}))
            return false;
        return waitFor(
            [&] {
                return run({"config", "maxitems", QString::number(maxItems)});
            },
            10000);
    }
    bool run(const QStringList& arguments, QByteArray* output = nullptr)
    {
        QProcess client;
        client.setProcessEnvironment(environment());
        client.start(copyqPath(), arguments);
        if (!client.waitForFinished(30000) || client.exitCode() != 0)
            return false;
        if (output)
            *output = client.readAllStandardOutput();
        return true;
    }
    int countStartingWith(const QString& prefix)
    {
        QByteArray out;
        run({"eval", "--",
                QStringLiteral("var n = 0; for (var i = 0; i < size(); ++i) "
                               "if (str(read(i)).indexOf('%1') == 0) ++n; print(n)")
                    .arg(prefix)},
            &out);
        return out.trimmed().toInt();
    }
};

void copyWithXclip(const QByteArray& content)
{
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard"});
    xclip.waitForStarted(5000);
    xclip.write(content);
    xclip.closeWriteChannel();
    xclip.waitForFinished(30000);
}

// Copies `prefix` + i for i below `count` from an owner of this process, each taken
// `intervalMs` after the one before (or after the time it was due, were that later: a
// copy replaced the moment it was made, as an owner late on a loaded machine would do,
// is not one anybody could read), the last served for `holdMs` more. How far behind its
// schedule the series ended, in ms.
qint64 copyAtIntervals(
    X11ClipboardOwner& owner, const QByteArray& prefix, int count, int intervalMs, int holdMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 taken = -intervalMs;
    for (int i = 0; i < count; ++i) {
        const qint64 due = std::max(qint64(i) * intervalMs, taken + intervalMs);
        owner.serve(QDeadlineTimer(std::max<qint64>(0, due - clock.elapsed())),
            X11ClipboardOwner::Until::deadline);
        taken = clock.elapsed();
        owner.take(prefix + QByteArray::number(i));
    }
    owner.serve(QDeadlineTimer(holdMs), X11ClipboardOwner::Until::deadline);
    return taken - qint64(count - 1) * intervalMs;
}

// Starts a program and waits for its tray icon to dock: the window the probes ping.
xcb_window_t launchDocked(BenchSubject& subject, const std::function<bool()>& launch)
{
    TrayDock tray;
    if (!launch())
        return XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE;
    waitFor(
        [&] {
            window = tray.iconWindow(subject.pid());
            return window != XCB_WINDOW_NONE;
        },
        20000);
    return window;
}

// Where each copy of a burst went, from the owner's record of what it served and our
// reader's trace of the changes it was told of and the reads it made.
struct BurstAccount {
    // Copies that nobody could have read: a request for the copy reached the owner while
    // it was the clipboard's, yet the owner had taken the next one over before it came to
    // the request (starved, on a loaded machine), and no request got the copy itself.
    QSet<int> ownerReplaced;
    // Per reader: copies for which a request passed on while the copy was the clipboard's
    // got that very copy.
    QSet<int> servedOurs;
    QSet<int> servedCopyq;
};

struct TraceLine {
    qint64 atMs = 0;
    qint64 endMs = 0;
    // How a read went: "read", "replaced", "gone", "unanswered", "format unanswered".
    QString outcome;
    QString text;
    xcb_window_t owner = XCB_WINDOW_NONE;
    // The X server's time when it made the change: its monotonic clock in ms, cut to 32 bits.
    uint32_t serverMs = 0;
    bool isRead = false;
};

// The reader's trace: "change <ms> owner <window> server <ms>" for each change reported,
// "read <start> <end> <outcome...> text <text>" for each read of one.
QList<TraceLine> readTrace(const QString& path)
{
    QList<TraceLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QStringList f = line.split(u' ');
        if (f.size() >= 6 && f[0] == u"change") {
            lines.append({.atMs = f[1].toLongLong(),
                .endMs = 0,
                .outcome = {},
                .text = {},
                .owner = xcb_window_t(f[3].toUInt()),
                .serverMs = f[5].toUInt(),
                .isRead = false});
            continue;
        }
        const qsizetype text = f.indexOf(QStringLiteral("text"), 4);
        if (f[0] == u"read" && text > 0)
            lines.append({.atMs = f[1].toLongLong(),
                .endMs = f[2].toLongLong(),
                .outcome = f.mid(3, text - 3).join(u' '),
                .text = f.mid(text + 1).join(u' '),
                .owner = XCB_WINDOW_NONE,
                .serverMs = 0,
                .isRead = true});
    }
    return lines;
}

BurstAccount account(X11ClipboardOwner& owner)
{
    BurstAccount result;
    QHash<xcb_atom_t, bool> ours;
    QSet<int> askedFor;
    for (const auto& a : owner.answered()) {
        if (!a.text || a.askedFor < 0)
            continue;
        if (!ours.contains(a.property))
            ours.insert(a.property, owner.atomName(a.property).startsWith("VX_CLIPBOARD_"));
        askedFor.insert(a.askedFor);
        if (a.served == a.askedFor)
            (ours.value(a.property) ? result.servedOurs : result.servedCopyq).insert(a.served);
    }
    for (int copy : std::as_const(askedFor)) {
        if (!result.servedOurs.contains(copy) && !result.servedCopyq.contains(copy))
            result.ownerReplaced.insert(copy);
    }
    return result;
}

// For each copy of ours missed: how long after the take the change reached our reader,
// the read that followed (when, how many changes it answered, what it got), and whether
// any request of ours reached the owner in time.
void explainMissed(const QStringList& missed, X11ClipboardOwner& owner, const BurstAccount& account,
    const QList<TraceLine>& trace, const QString& prefix)
{
    QList<qsizetype> changes;
    for (qsizetype i = 0; i < trace.size(); ++i) {
        if (!trace[i].isRead && trace[i].owner == owner.window())
            changes.append(i);
    }
    const auto& taken = owner.taken();
    for (const QString& number : missed) {
        const int copy = number.toInt();
        const qint64 at = taken.value(copy).atMs;
        const qint64 life = copy + 1 < taken.size() ? taken[copy + 1].atMs - at : -1;
        QString seen = QStringLiteral("no change traced");
        if (copy < changes.size()) {
            const qsizetype line = changes[copy];
            seen = QStringLiteral("change made by the server after %1 ms, seen after %2 ms")
                       .arg(qint32(trace[line].serverMs - uint32_t(at)))
                       .arg(trace[line].atMs - at);
            for (qsizetype r = line + 1; r < trace.size(); ++r) {
                if (!trace[r].isRead)
                    continue;
                seen += QStringLiteral(", read %1-%2 ms (%3) got %4")
                            .arg(trace[r].atMs - at)
                            .arg(trace[r].endMs - at)
                            .arg(trace[r].outcome)
                            .arg(trace[r].text.startsWith(prefix) ? trace[r].text.mid(prefix.size())
                                                                  : trace[r].text);
                break;
            }
        }
        fprintf(stderr, "  copy %d: held %lld ms, %s; %s\n", copy, life, qPrintable(seen),
            account.ownerReplaced.contains(copy)    ? "owner answered a request for it late"
                : account.servedOurs.contains(copy) ? "our request got it"
                                                    : "no request of ours reached it in time");
    }
}

// The copies of a burst: 300, or VX_BURST_COPIES.
int burstCopies()
{
    const int asked = qEnvironmentVariableIntValue("VX_BURST_COPIES");
    return asked > 0 ? asked : 300;
}

// Both programs up, with their icons docked, before the first copy of a burst (CopyQ
// where it is installed); false, with the benchmark's error set, when one did not come up.
bool launchForBurst(benchmark::State& state, Ours& ours, Reference& reference, int copies)
{
    if (launchDocked(ours, [&] { return ours.launch(copies + 100); }) == XCB_WINDOW_NONE
        || (!copyqPath().isEmpty() && launchDocked(reference, [&] {
               return reference.launch(copies + 100);
           }) == XCB_WINDOW_NONE)) {
        state.SkipWithError("could not start the programs");
        return false;
    }
    return true;
}

void BM_CopyBurst(benchmark::State& state)
{
    const int intervalMs = int(state.range(0));
    const int copies = burstCopies();
    for (auto _ : state) {
        Ours ours;
        Reference reference;
        const bool withCopyq = !copyqPath().isEmpty();
        if (!launchForBurst(state, ours, reference, copies))
            return;
        const QString prefix = QStringLiteral("burst-%1-").arg(intervalMs);
        QElapsedTimer clock;
        clock.start();
        X11ClipboardOwner owner;
        const qint64 behind = copyAtIntervals(owner, prefix.toUtf8(), copies, intervalMs, 3000);
        // Let the last copies reach the disk.
        QThread::sleep(2);
        int recorded = 0;
        QSet<QString> seen;
        for (const QJsonValue& clip : ours.clips()) {
            const QString text = clip.toObject()["text"].toString();
            if (text.startsWith(prefix)) {
                ++recorded;
                seen.insert(text.mid(prefix.size()));
            }
        }
        // Which ones were missed, for a look at the log: the first or last of the burst, a
        // run of them, or scattered.
        QStringList missed;
        for (int i = 0; i < copies; ++i) {
            if (!seen.contains(QString::number(i)))
                missed.append(QString::number(i));
        }
        const BurstAccount burst = account(owner);
        if (!missed.isEmpty()) {
            fprintf(stderr, "%d ms: not recorded (%lld): %s\n", intervalMs, qint64(missed.size()),
                qPrintable(missed.join(' ')));
            explainMissed(missed, owner, burst, readTrace(ours.tracePath()), prefix);
        }
        // Copies that no program could have read are left out of the second count only.
        int readable = 0;
        for (int i = 0; i < copies; ++i)
            readable += burst.ownerReplaced.contains(i) ? 0 : 1;
        const int copyqRecorded = withCopyq ? reference.countStartingWith(prefix) : -1;
        state.counters["copies"] = copies;
        state.counters["recorded"] = recorded;
        state.counters["copyq_recorded"] = copyqRecorded;
        state.counters["readable"] = readable;
        state.counters["recorded_of_readable"] = double(std::count_if(seen.cbegin(), seen.cend(),
            [&](const QString& n) { return !burst.ownerReplaced.contains(n.toInt()); }));
        state.counters["copyq_served"] = double(burst.servedCopyq.size());
        state.counters["owner_behind_ms"] = double(behind);
        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
    }
}
BENCHMARK(BM_CopyBurst)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The clipboard's changes of owner as the X server reports them, each with the server's
// time of the change. A thread of its own takes them off their connection as they come:
// the count is right whenever it is read, and a burst is paced on it.
class ClipboardChanges
{
public:
    struct Change {
        // The server's clock in ms, cut to 32 bits.
        uint32_t serverMs = 0;
        xcb_window_t owner = XCB_WINDOW_NONE;
    };

    ClipboardChanges()
        : conn_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(conn_) || ::pipe2(stop_, O_CLOEXEC) != 0)
            return;
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(conn_, &xcb_xfixes_id);
        if (!fixes || !fixes->present)
            return;
        std::free(xcb_xfixes_query_version_reply(
            conn_, xcb_xfixes_query_version(conn_, XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
        xcb_intern_atom_reply_t* clipboard
            = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, 9, "CLIPBOARD"), nullptr);
        if (!clipboard)
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        xcb_xfixes_select_selection_input(
            conn_, root, clipboard->atom, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(clipboard);
        event_ = uint8_t(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        // Selected once the server has done it: no change after this call goes uncounted.
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        watcher_ = std::thread([this] { watch(); });
    }
    ~ClipboardChanges()
    {
        if (watcher_.joinable()) {
            const char stop = 0;
            [[maybe_unused]] const auto written = ::write(stop_[1], &stop, 1);
            watcher_.join();
        }
        for (int fd : stop_) {
            if (fd >= 0)
                ::close(fd);
        }
        xcb_disconnect(conn_);
    }
    bool usable() const { return event_ != 0; }
    // The changes reported so far; -1 without XFixes.
    int count() const
    {
        std::lock_guard lock(mutex_);
        return usable() ? int(changes_.size()) : -1;
    }
    QList<Change> changes() const
    {
        std::lock_guard lock(mutex_);
        return changes_;
    }
    // Until more than `seen` changes have been reported, at most `timeoutMs`; whether they were.
    bool waitBeyond(int seen, int timeoutMs)
    {
        std::unique_lock lock(mutex_);
        return reported_.wait_for(
            lock, std::chrono::milliseconds(timeoutMs), [&] { return changes_.size() > seen; });
    }

private:
    void watch()
    {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
                if ((event->response_type & 0x7f) == event_) {
                    const auto* notify
                        = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
                    std::lock_guard lock(mutex_);
                    changes_.append({notify->selection_timestamp, notify->owner});
                    reported_.notify_all();
                }
                std::free(event);
            }
            if (xcb_connection_has_error(conn_))
                return;
            pollfd fds[2]{{xcb_get_file_descriptor(conn_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents != 0)
                return;
        }
    }

    xcb_connection_t* conn_;
    int stop_[2]{-1, -1};
    uint8_t event_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable reported_;
    QList<Change> changes_;
    std::thread watcher_;
};

// How a burst of copies is made.
enum class Pace {
    // Each copy's `xclip` started `intervalMs` after the one before was started, by the
    // clock. An `xclip` takes the clipboard only once it has started up and connected, so
    // on a loaded machine copies started apart often take it over almost together.
    wallClock,
    // Each copy handed to its `xclip` `intervalMs` after the X server reported the copy
    // before it taken over: the spacing at the server is `intervalMs` and the few ms an
    // `xclip` takes from the end of its input to taking the clipboard over. Each `xclip`
    // is started while the copy before is taken over, and waits for its input.
    afterChange,
};

// An `xclip` that serves `content` once its input is closed, in the foreground so that the
// one left at the end can be stopped; no event loop runs here, so the copy is handed over
// before the input is closed.
std::unique_ptr<QProcess> startXclip(const QByteArray& content)
{
    auto xclip = std::make_unique<QProcess>();
    xclip->start("xclip", {"-selection", "clipboard", "-quiet"});
    xclip->waitForStarted(5000);
    xclip->write(content);
    xclip->waitForBytesWritten(5000);
    return xclip;
}

// Copies `prefix` + i for i below `count`, each by an `xclip` process of its own; each
// serves its copy until the next takes the clipboard over, the last one for `holdMs` more.
// How many copies the server did not report taken over within 5 s (paced on changes only).
int copyWithXclipOwners(const QByteArray& prefix, int count, int intervalMs, int holdMs, Pace pace,
    ClipboardChanges& changes)
{
    std::vector<std::unique_ptr<QProcess>> owners;
    QElapsedTimer clock;
    clock.start();
    int untaken = 0;
    std::unique_ptr<QProcess> next = startXclip(prefix + "0");
    qint64 reported = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 due = pace == Pace::wallClock ? qint64(i) * intervalMs
            : i == 0                               ? 0
                                                   : reported + intervalMs;
        const qint64 wait = due - clock.elapsed();
        if (wait > 0)
            QThread::msleep(wait);
        if (!next)
            next = startXclip(prefix + QByteArray::number(i));
        const int before = changes.count();
        next->closeWriteChannel();
        owners.push_back(std::move(next));
        if (pace == Pace::afterChange) {
            if (i + 1 < count)
                next = startXclip(prefix + QByteArray::number(i + 1));
            if (!changes.waitBeyond(before, 5000))
                ++untaken;
            reported = clock.elapsed();
        }
    }
    QThread::msleep(holdMs);
    for (auto& xclip : owners) {
        if (xclip->state() != QProcess::NotRunning) {
            xclip->kill();
            xclip->waitForFinished(5000);
        }
    }
    return untaken;
}

// Each change our reader was told of, in order, with how its read went (the reader reads
// the changes in the order they were reported, each once).
struct ChangeRead {
    uint32_t serverMs = 0;
    // To the next change the server made; -1 for the last.
    qint64 heldMs = -1;
    QString outcome;
    QString text;
    // From the change reaching our reader to the start and to the end of its read: an owner
    // that refused ends a read at once, one that never answered after the step's timeout.
    qint64 startedMs = -1;
    qint64 endedMs = -1;
    qint64 seenMs = 0;
};

QList<ChangeRead> changeReads(const QList<TraceLine>& trace)
{
    QList<ChangeRead> result;
    qsizetype nextRead = 0;
    for (const TraceLine& line : trace) {
        if (line.isRead) {
            if (nextRead < result.size()) {
                result[nextRead].outcome = line.outcome;
                result[nextRead].text = line.text;
                result[nextRead].startedMs = line.atMs - result[nextRead].seenMs;
                result[nextRead].endedMs = line.endMs - result[nextRead].seenMs;
                ++nextRead;
            }
            continue;
        }
        if (!result.isEmpty())
            result.back().heldMs = qint32(line.serverMs - result.back().serverMs);
        // A change to no owner is not read.
        if (line.owner != XCB_WINDOW_NONE)
            result.append({.serverMs = line.serverMs,
                .heldMs = -1,
                .outcome = {},
                .text = {},
                .startedMs = -1,
                .endedMs = -1,
                .seenMs = line.atMs});
    }
    return result;
}

void BM_CopyBurstXclip(benchmark::State& state)
{
    const int intervalMs = int(state.range(0));
    const Pace pace = state.range(1) != 0 ? Pace::afterChange : Pace::wallClock;
    const int copies = burstCopies();
    for (auto _ : state) {
        Ours ours;
        Reference reference;
        const bool withCopyq = !copyqPath().isEmpty();
        if (!launchForBurst(state, ours, reference, copies))
            return;
        const QString prefix = QStringLiteral("xclip-%1-").arg(intervalMs);
        ClipboardChanges changes;
        if (!changes.usable()) {
            state.SkipWithError("the X server reports no changes of the clipboard (XFixes)");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const int untaken
            = copyWithXclipOwners(prefix.toUtf8(), copies, intervalMs, 3000, pace, changes);
        // Let the last copies reach the disk.
        QThread::sleep(2);
        QSet<QString> seen;
        for (const QJsonValue& clip : ours.clips()) {
            const QString text = clip.toObject()["text"].toString();
            if (text.startsWith(prefix))
                seen.insert(text.mid(prefix.size()));
        }
        // The spacing of the copies at the server: from each change to the next.
        const QList<ClipboardChanges::Change> made = changes.changes();
        QList<qint64> spacing;
        for (qsizetype i = 1; i < made.size(); ++i)
            spacing.append(qint32(made[i].serverMs - made[i - 1].serverMs));
        std::sort(spacing.begin(), spacing.end());
        const auto closer = [&](const QList<qint64>& held, qint64 than) {
            return double(std::count_if(
                held.cbegin(), held.cend(), [&](qint64 ms) { return ms >= 0 && ms < than; }));
        };
        // Each change our reader did not get its copy of, by how long its owner held the
        // clipboard and why the read failed: replaced before its change reached our reader
        // (the next change came with it), gone (replaced after its change reached us, before
        // our request reached the server), not answered, or other (a read that got
        // something else).
        QList<qint64> missedHeld;
        int replaced = 0;
        int gone = 0;
        int unanswered = 0;
        int other = 0;
        QStringList missed;
        for (const ChangeRead& read : changeReads(readTrace(ours.tracePath()))) {
            // Changes before the burst, the programs' own at start-up.
            if (made.isEmpty() || qint32(read.serverMs - made.front().serverMs) < 0
                || (read.outcome == u"read" && read.text.startsWith(prefix)))
                continue;
            missedHeld.append(read.heldMs);
            if (read.outcome == u"replaced")
                ++replaced;
            else if (read.outcome == u"gone")
                ++gone;
            else if (read.outcome.endsWith(u"unanswered"))
                ++unanswered;
            else
                ++other;
            missed.append(QStringLiteral("%1 (held %2 ms, %3, read %4-%5 ms after it was seen)")
                              .arg(read.text.startsWith(prefix) ? read.text.mid(prefix.size())
                                                                : QStringLiteral("?"))
                              .arg(read.heldMs)
                              .arg(read.outcome)
                              .arg(read.startedMs)
                              .arg(read.endedMs));
        }
        if (!missed.isEmpty())
            fprintf(stderr, "%d ms%s: changes not read (%lld): %s\n", intervalMs,
                pace == Pace::wallClock ? " by the clock" : "", qint64(missed.size()),
                qPrintable(missed.join(u", ")));
        state.counters["copies"] = copies;
        state.counters["x_changes"] = changes.count();
        state.counters["x_untaken"] = untaken;
        state.counters["x_spacing_min_ms"] = spacing.isEmpty() ? -1 : double(spacing.front());
        state.counters["x_spacing_median_ms"]
            = spacing.isEmpty() ? -1 : double(spacing[spacing.size() / 2]);
        state.counters["x_spaced_closer"] = closer(spacing, intervalMs);
        state.counters["recorded"] = double(seen.size());
        state.counters["copyq_recorded"] = withCopyq ? reference.countStartingWith(prefix) : -1;
        state.counters["missed_replaced"] = replaced;
        state.counters["missed_gone"] = gone;
        state.counters["missed_unanswered"] = unanswered;
        state.counters["missed_other"] = other;
        state.counters["missed_spaced_closer"] = closer(missedHeld, intervalMs);
        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
    }
}
// Second argument 1: paced on the server's changes, as the copies rows have it; 0: by the
// clock.
BENCHMARK(BM_CopyBurstXclip)
    ->ArgNames({"ms", "after_change"})
    ->Args({50, 1})
    ->Args({100, 1})
    ->Args({50, 0})
    ->Args({100, 0})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_LargeCopy(benchmark::State& state)
{
    const qsizetype megabytes = state.range(0);
    const qsizetype bytes = megabytes > 0 ? megabytes * 1024 * 1024 : 2 * 1024;
    QByteArray content;
    content.reserve(bytes);
    for (int line = 0; content.size() < bytes; ++line)
        content += "line " + QByteArray::number(line) + " of a large copy, dòng dài\n";
    for (auto _ : state) {
        Ours ours;
        Reference reference;
        const bool withCopyq = !copyqPath().isEmpty();
        if (!ours.launch() || (withCopyq && !reference.launch(300))) {
            state.SkipWithError("could not start the programs");
            return;
        }
        QThread::sleep(4);
        waitIdle(ours.pid());
        const double gui0 = ProcessStats::mainThreadCpuSeconds(ours.pid());
        const long rss0 = ProcessStats::treeResidentKiB(ours.pid());
        const double ref0 = withCopyq ? ProcessStats::treeCpuSeconds(reference.pid()) : 0;
        const long refRss0 = withCopyq ? ProcessStats::treeResidentKiB(reference.pid()) : 0;
        QElapsedTimer clock;
        clock.start();
        copyWithXclip(content);
        // On disk: the history is saved 0.6 s after a change.
        const bool saved
            = waitFor([&] { return QFile(ours.clipsPath()).size() > content.size(); }, 120000);
        state.counters["to_disk_s"] = saved ? double(clock.elapsed()) / 1000.0 : -1;
        waitIdle(ours.pid());
        if (withCopyq)
            waitIdle(reference.pid());
        const double gui1 = ProcessStats::mainThreadCpuSeconds(ours.pid());
        state.counters["record_gui_ms"] = (gui1 - gui0) * 1000.0;
        const long rss1 = ProcessStats::treeResidentKiB(ours.pid());
        state.counters["rss_added_MiB"] = double(rss1 - rss0) / 1024.0;
        state.counters["rss_added_per_clip_size"]
            = double(rss1 - rss0) * 1024.0 / double(content.size());
        ours.command("notch:clipboard");
        QThread::msleep(400);
        waitIdle(ours.pid());
        state.counters["open_gui_ms"]
            = (ProcessStats::mainThreadCpuSeconds(ours.pid()) - gui1) * 1000.0;
        if (withCopyq) {
            const double ref1 = ProcessStats::treeCpuSeconds(reference.pid());
            state.counters["copyq_record_cpu_ms"] = (ref1 - ref0) * 1000.0;
            state.counters["copyq_rss_added_MiB"]
                = double(ProcessStats::treeResidentKiB(reference.pid()) - refRss0) / 1024.0;
            reference.run({"show"});
            QThread::msleep(400);
            waitIdle(reference.pid());
            state.counters["copyq_open_cpu_ms"]
                = (ProcessStats::treeCpuSeconds(reference.pid()) - ref1) * 1000.0;
        }
        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
    }
}
BENCHMARK(BM_LargeCopy)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void copyImageWithXclip(const QByteArray& png)
{
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png"});
    xclip.waitForStarted(5000);
    xclip.write(png);
    xclip.closeWriteChannel();
    xclip.waitForFinished(30000);
}

// A screenshot-like picture: flat areas, text-like noise, and a number that makes it
// distinct.
QByteArray screenshotPng(int index)
{
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 40, 240));
    for (int y = 40; y < 760; y += 18) {
        for (int x = 40; x < 1240; ++x) {
            if (((x * 7 + y * 13 + index) % 11) < 3)
                image.setPixel(x, y + (x % 9), qRgb(30, 30, 30));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The peak resident memory of a process, of the processes it started (our text
// recognition helpers, CopyQ's clipboard readers) and of both together, sampled every
// 100 ms.
struct PeakMemory {
    std::atomic<long> own{0};
    std::atomic<long> helpers{0};
    std::atomic<long> total{0};

    explicit PeakMemory(qint64 pid)
        : thread_([this, pid] {
            while (!stopping_) {
                const long ownNow = ProcessStats::residentKiB(pid);
                const long tree = ProcessStats::treeResidentKiB(pid);
                own = std::max(own.load(), ownNow);
                helpers = std::max(helpers.load(), tree - std::max(ownNow, 0L));
                total = std::max(total.load(), tree);
                QThread::msleep(100);
            }
        })
    {
    }
    ~PeakMemory() { stop(); }
    void stop()
    {
        if (thread_.joinable()) {
            stopping_ = true;
            thread_.join();
        }
    }

private:
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// How quickly a program's GUI thread answers while it works, through the window manager's
// liveness check: every 50 ms a _NET_WM_PING goes straight to one of the program's windows
// (event mask 0, so only the client that made the window receives it). Qt answers it from
// the GUI thread, after whatever that thread is busy with, by sending the message back to
// the root window; this probe selects the root window's notify events with a connection
// of its own and matches each answer to its ping by the counter carried as its time
// stamp. CopyQ is a Qt program too, so both answer by the same road. A ping still
// unanswered when the probe stops counts the time until then.
struct AnswerTimes {
    std::atomic<int> answered{0};

    explicit AnswerTimes(xcb_window_t target)
        : thread_([this, target] { run(target); })
    {
    }
    ~AnswerTimes() { stop(); }
    void stop()
    {
        if (thread_.joinable()) {
            stopping_ = true;
            thread_.join();
        }
    }
    // After stop().
    double worstMs() const { return times_.isEmpty() ? -1 : times_.last(); }
    double percentileMs(double share) const
    {
        if (times_.isEmpty())
            return -1;
        const auto index = qsizetype(std::ceil(share * double(times_.size()))) - 1;
        return times_[std::clamp<qsizetype>(index, 0, times_.size() - 1)];
    }

private:
    void run(xcb_window_t target)
    {
        xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
        const auto atom = [&](const char* name) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                conn, xcb_intern_atom(conn, 0, uint16_t(strlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return value;
        };
        const xcb_atom_t protocols = atom("WM_PROTOCOLS");
        const xcb_atom_t ping = atom("_NET_WM_PING");
        // Qt releases have sent the answer for StructureNotify or for SubstructureNotify
        // beside SubstructureRedirect (which the window manager holds): both are selected.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn);

        constexpr qint64 kIntervalNs = 50'000'000;
        QElapsedTimer clock;
        clock.start();
        QHash<uint32_t, qint64> waiting;
        uint32_t counter = 0;
        qint64 nextPing = 0;
        while (!stopping_) {
            if (clock.nsecsElapsed() >= nextPing) {
                xcb_client_message_event_t message{};
                message.response_type = XCB_CLIENT_MESSAGE;
                message.format = 32;
                message.window = target;
                message.type = protocols;
                message.data.data32[0] = ping;
                message.data.data32[1] = ++counter;
                message.data.data32[2] = target;
                xcb_send_event(conn, 0, target, XCB_EVENT_MASK_NO_EVENT,
                    reinterpret_cast<const char*>(&message));
                xcb_flush(conn);
                waiting.insert(counter, clock.nsecsElapsed());
                nextPing += kIntervalNs;
            }
            const qint64 waitMs
                = std::max<qint64>(1, (nextPing - clock.nsecsElapsed()) / 1'000'000);
            pollfd fd{xcb_get_file_descriptor(conn), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<qint64>(waitMs, 50)));
            while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* answer = reinterpret_cast<xcb_client_message_event_t*>(event);
                    const auto found = waiting.find(answer->data.data32[1]);
                    if (answer->type == protocols && answer->data.data32[0] == ping
                        && answer->data.data32[2] == target && found != waiting.end()) {
                        times_.append(double(clock.nsecsElapsed() - *found) / 1e6);
                        waiting.erase(found);
                        ++answered;
                    }
                }
                free(event);
            }
            if (xcb_connection_has_error(conn))
                break;
        }
        for (const qint64 sentAt : std::as_const(waiting))
            times_.append(double(clock.nsecsElapsed() - sentAt) / 1e6);
        std::sort(times_.begin(), times_.end());
        xcb_disconnect(conn);
    }

    std::atomic<bool> stopping_{false};
    // Written by the probe's thread only, read after it has ended.
    QList<double> times_;
    std::thread thread_;
};

// The longest the GUI thread goes without answering while one copy is recorded: a list of
// 100,000 files (argument 0; files that exist, each looked up for its size) or a 50 MB
// text (argument 1), from the copy until the process tree is idle again.
void BM_GuiStall(benchmark::State& state)
{
    const bool fileList = state.range(0) == 0;
    QTemporaryDir files;
    QByteArray content;
    if (fileList) {
        for (int i = 0; i < 100000; ++i) {
            const QString path = files.filePath(QStringLiteral("file-%1.txt").arg(i));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
            content += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        }
    } else {
        for (int line = 0; content.size() < 50 * 1024 * 1024; ++line)
            content += "line " + QByteArray::number(line) + " of a large copy, dòng dài\n";
    }
    for (auto _ : state) {
        Ours ours;
        const xcb_window_t window = launchDocked(ours, [&] { return ours.launch(); });
        if (window == XCB_WINDOW_NONE) {
            state.SkipWithError("could not start the program");
            return;
        }
        waitIdle(ours.pid(), 1000);
        AnswerTimes answers(window);
        QElapsedTimer clock;
        clock.start();
        QProcess xclip;
        xclip.start("xclip",
            fileList ? QStringList{"-selection", "clipboard", "-t", "text/uri-list"}
                     : QStringList{"-selection", "clipboard"});
        xclip.waitForStarted(5000);
        xclip.write(content);
        xclip.closeWriteChannel();
        xclip.waitForFinished(30000);
        const bool saved
            = waitFor([&] { return QFile(ours.clipsPath()).size() > content.size() / 4; }, 120000);
        waitIdle(ours.pid(), 1000);
        answers.stop();
        state.counters["to_disk_s"] = saved ? double(clock.elapsed()) / 1000.0 : -1;
        state.counters["answer_worst_ms"] = answers.worstMs();
        state.counters["answer_p99_ms"] = answers.percentileMs(0.99);
        state.counters["pings"] = answers.answered.load();
        state.SetIterationTime(answers.worstMs() / 1000.0);
    }
}
BENCHMARK(BM_GuiStall)
    ->ArgName("text_50MB")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Waits until `done` holds, or until `progress` (a count, a file size) has stopped growing
// for `quietMs`, whichever comes first, at most `timeoutMs`. Whether `done` held, and the
// time in ms from the call to the last growth seen (or to `done`).
struct Settled {
    bool done = false;
    qint64 lastGrowthMs = 0;
};
Settled waitDoneOrStill(const std::function<bool()>& done, const std::function<qint64()>& progress,
    int quietMs, int timeoutMs)
{
    Settled result;
    QElapsedTimer clock;
    clock.start();
    qint64 seen = progress();
    while (clock.elapsed() < timeoutMs) {
        if (done && done()) {
            result.done = true;
            result.lastGrowthMs = clock.elapsed();
            return result;
        }
        const qint64 now = progress();
        if (now != seen) {
            seen = now;
            result.lastGrowthMs = clock.elapsed();
        } else if (clock.elapsed() - result.lastGrowthMs >= quietMs) {
            return result;
        }
        QThread::msleep(250);
    }
    return result;
}

// What a feed of copies cost a program, and what it kept.
struct FeedFigures {
    // The program's own process, the processes it started, and both.
    double ownCpu = -1;
    double helpersCpu = -1;
    double cpu = -1;
    double ownPeakMiB = -1;
    double helpersPeakMiB = -1;
    double ownAfterMiB = -1;
    double peakMiB = -1;
    // From the last copy until it is stored (ours: on disk; CopyQ: its count has stopped
    // growing); -1 when ours never stored it.
    double toDiskS = -1;
    // Clips in the history at the end, of the copies made: a program that misses copies
    // also spends less on them.
    int recorded = -1;
    // The slowest answer of the GUI thread, and the 99th percentile, over the whole feed;
    // -1 when the program answered no ping at all.
    double answerWorstMs = -1;
    double answerP99Ms = -1;
    // The time from one copy's start to the next's (xclip's start-up included): how long
    // each copy was there to be read, the median and the shortest.
    double gapMedianMs = -1;
    double gapShortestMs = -1;

    void report(benchmark::State& state, const QString& prefix) const
    {
        const auto put = [&](const char* name, double value) {
            state.counters[(prefix + QLatin1String(name)).toStdString()] = value;
        };
        put("cpu_s", cpu);
        put("own_cpu_s", ownCpu);
        put("helpers_cpu_s", helpersCpu);
        put("peak_MiB", peakMiB);
        put("own_peak_MiB", ownPeakMiB);
        put("helpers_peak_MiB", helpersPeakMiB);
        put("own_after_MiB", ownAfterMiB);
        put("last_to_disk_s", toDiskS);
        put("recorded", recorded);
        put("answer_worst_ms", answerWorstMs);
        put("answer_p99_ms", answerP99Ms);
        put("copy_gap_median_ms", gapMedianMs);
        put("copy_gap_shortest_ms", gapShortestMs);
    }
};

// Copies `count` items into the program `pid` (whose window `window` the GUI probe pings)
// with `copy`, each 100 ms after the one before was handed over, then waits until `stored`
// holds or `progress` has stopped growing for 3 s, and until the process tree is idle.
FeedFigures feedCopies(qint64 pid, xcb_window_t window, int count,
    const std::function<void(int)>& copy, const std::function<bool()>& stored,
    const std::function<qint64()>& progress)
{
    FeedFigures figures;
    AnswerTimes answers(window);
    const double cpu0 = ProcessStats::treeCpuSeconds(pid);
    const double own0 = ProcessStats::cpuSeconds(pid);
    PeakMemory peak(pid);
    QElapsedTimer clock;
    clock.start();
    QList<double> gaps;
    qint64 previous = -1;
    for (int i = 0; i < count; ++i) {
        const qint64 started = clock.nsecsElapsed();
        if (previous >= 0)
            gaps.append(double(started - previous) / 1e6);
        previous = started;
        copy(i);
        QThread::msleep(100);
    }
    const Settled settled = waitDoneOrStill(stored, progress, 3000, 120000);
    if (settled.done || !stored)
        figures.toDiskS = double(settled.lastGrowthMs) / 1000.0;
    waitIdle(pid, 1000, 300000);
    // What the program still holds once it has settled after the burst.
    figures.ownAfterMiB = double(ProcessStats::residentKiB(pid)) / 1024.0;
    peak.stop();
    answers.stop();
    if (answers.answered > 0) {
        figures.answerWorstMs = answers.worstMs();
        figures.answerP99Ms = answers.percentileMs(0.99);
    }
    // VmHWM catches a peak between two samples.
    figures.ownPeakMiB
        = double(std::max(peak.own.load(), ProcessStats::peakResidentKiB(pid))) / 1024.0;
    figures.helpersPeakMiB = double(peak.helpers) / 1024.0;
    figures.peakMiB = double(peak.total) / 1024.0;
    figures.cpu = ProcessStats::treeCpuSeconds(pid) - cpu0;
    figures.ownCpu = ProcessStats::cpuSeconds(pid) - own0;
    figures.helpersCpu = figures.cpu - figures.ownCpu;
    if (!gaps.isEmpty()) {
        std::sort(gaps.begin(), gaps.end());
        figures.gapMedianMs = gaps[gaps.size() / 2];
        figures.gapShortestMs = gaps.front();
    }
    return figures;
}

// Feeds `count` copies made by `copy` to this program, then to CopyQ on its own (so that
// they never share the CPU), and reports both. `lastStored`, where given, tells from the
// start of the history file whether ours has stored the last copy; without it, ours has
// stored what it will once its history file has stopped growing.
void feedBoth(benchmark::State& state, int count, const std::function<void(int)>& copy,
    const std::function<bool(const QByteArray&)>& lastStored)
{
    FeedFigures ours;
    {
        Ours subject;
        const xcb_window_t window
            = launchDocked(subject, [&] { return subject.launch(count + 100); });
        if (window == XCB_WINDOW_NONE) {
            state.SkipWithError("could not start the program");
            return;
        }
        waitIdle(subject.pid(), 1000);
        const auto stored = [&] {
            QFile file(subject.clipsPath());
            // The newest clip is written first.
            return file.open(QIODevice::ReadOnly) && lastStored(file.read(4096));
        };
        ours = feedCopies(subject.pid(), window, count, copy,
            lastStored ? std::function<bool()>(stored) : std::function<bool()>(),
            // The history is saved whole to a file beside it and then put in its place: a
            // save in progress shows in the folder's size and the CPU time, not in the
            // history file's size.
            [&] {
                qint64 bytes = 0;
                for (const QFileInfo& file :
                    QDir(QFileInfo(subject.clipsPath()).path())
                        .entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
                    bytes += file.size();
                return bytes + qint64(ProcessStats::treeCpuSeconds(subject.pid()) * 1000);
            });
        const QJsonArray clips = subject.clips();
        ours.recorded = int(clips.size());
        // Which texts it missed, for a look at the log: a run of them, or scattered.
        QStringList missed;
        QSet<QString> texts;
        for (const QJsonValue& clip : clips)
            texts.insert(clip.toObject()["text"].toString().section(' ', 0, 0));
        for (int i = 0; i < count; ++i) {
            if (!texts.contains(QString::number(i)))
                missed.append(QString::number(i));
        }
        if (lastStored && !missed.isEmpty() && ours.recorded > 0)
            fprintf(stderr, "not recorded (%lld): %s\n", qint64(missed.size()),
                qPrintable(missed.join(' ')));
    }
    state.counters["copies"] = count;
    ours.report(state, {});

    FeedFigures copyq;
    if (!copyqPath().isEmpty()) {
        Reference reference;
        const xcb_window_t window
            = launchDocked(reference, [&] { return reference.launch(count + 100); });
        if (window != XCB_WINDOW_NONE) {
            waitIdle(reference.pid(), 1000);
            const auto size = [&] {
                QByteArray out;
                reference.run({"eval", "--", "print(size())"}, &out);
                return out.trimmed().toLongLong();
            };
            // CopyQ may never hold them all: stored is when its count stops growing.
            copyq = feedCopies(reference.pid(), window, count, copy, {}, size);
            copyq.recorded = int(size());
        }
    }
    copyq.report(state, QStringLiteral("copyq_"));
    state.SetIterationTime(ours.cpu);
}

// 500 distinct 1 MB texts copied 100 ms apart: peak and settled memory, CPU, time to disk.
void BM_BigHistory(benchmark::State& state)
{
    const int texts = qEnvironmentVariableIntValue("VX_BIG_TEXTS") > 0
        ? qEnvironmentVariableIntValue("VX_BIG_TEXTS")
        : 500;
    QByteArray base;
    for (int line = 0; base.size() < 1024 * 1024 - 64; ++line)
        base += "line " + QByteArray::number(line) + " of a one-megabyte copy, dòng\n";
    const QByteArray last = QByteArray::number(texts - 1) + " big ";
    for (auto _ : state) {
        feedBoth(
            state, texts, [&](int i) { copyWithXclip(QByteArray::number(i) + " big " + base); },
            [&](const QByteArray& head) { return head.contains(last); });
    }
}
BENCHMARK(BM_BigHistory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// 100 screenshots (PNG) copied 100 ms apart: the same figures, with text recognition of
// every picture in ours.
void BM_ScreenshotHistory(benchmark::State& state)
{
    const int images = qEnvironmentVariableIntValue("VX_BIG_IMAGES") > 0
        ? qEnvironmentVariableIntValue("VX_BIG_IMAGES")
        : 100;
    QList<QByteArray> pngs;
    for (int i = 0; i < images; ++i)
        pngs.append(screenshotPng(i));
    for (auto _ : state) {
        feedBoth(state, images, [&](int i) { copyImageWithXclip(pngs[i]); }, {});
    }
}
BENCHMARK(BM_ScreenshotHistory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// Twenty screen recordings (1080p H.264 with a moving, detailed picture) in the movies
// folder, then the notch opened on its capture page: how long the GUI thread goes without
// answering and how much resident memory the process gains, from the command until the
// strip's thumbnails are all made and the process tree is idle again. With no recordings
// (argument 0), what opening the page costs without its strip. The page is opened as soon
// as start-up has settled, or (second argument 1) once the libraries that read movies have
// been opened by the program's warm-up a while after start-up.
void BM_CaptureTab(benchmark::State& state)
{
    const int recordings = int(state.range(0));
    const bool afterWarmUp = state.range(1) != 0;
    static QTemporaryDir made;
    const QString sample = made.filePath("sample.mp4");
    if (!QFile::exists(sample)) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
            {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                "testsrc2=size=1920x1080:rate=30:duration=4", "-c:v", "libx264", "-preset",
                "veryfast", "-pix_fmt", "yuv420p", sample});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg could not make the sample recording");
            return;
        }
    }
    for (auto _ : state) {
        Ours ours;
        const QString movies = ours.home.filePath("Videos/Velmoratix");
        QDir().mkpath(movies);
        for (int i = 0; i < recordings; ++i)
            QFile::copy(sample,
                QStringLiteral("%1/Recording %2.mp4").arg(movies).arg(i, 2, 10, QChar('0')));
        const xcb_window_t window = launchDocked(ours, [&] { return ours.launch(); });
        if (window == XCB_WINDOW_NONE) {
            state.SkipWithError("could not start the program");
            return;
        }
        waitIdle(ours.pid(), 1000);
        if (afterWarmUp) {
            QThread::sleep(12);
            waitIdle(ours.pid(), 1000);
        }
        const long before = ProcessStats::residentKiB(ours.pid());
        AnswerTimes answers(window);
        PeakMemory peak(ours.pid());
        QElapsedTimer clock;
        clock.start();
        ours.command("notch:capture");
        // The debug channel picks the command up on its own time: the first CPU the
        // program spends after it counts as its start.
        waitIdle(ours.pid(), 1000);
        const double settledS = double(clock.elapsed() - 1000) / 1000.0;
        answers.stop();
        peak.stop();
        const long after = ProcessStats::residentKiB(ours.pid());
        state.counters["answer_worst_ms"] = answers.worstMs();
        state.counters["answer_p99_ms"] = answers.percentileMs(0.99);
        state.counters["settled_s"] = settledS;
        state.counters["rss_before_MiB"] = double(before) / 1024.0;
        state.counters["rss_peak_gain_MiB"] = double(peak.own.load() - before) / 1024.0;
        state.counters["rss_after_gain_MiB"] = double(after - before) / 1024.0;
        state.SetIterationTime(answers.worstMs() / 1000.0);
    }
}
BENCHMARK(BM_CaptureTab)
    ->ArgNames({"recordings", "after_warm_up"})
    ->Args({0, 0})
    ->Args({20, 0})
    ->Args({20, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}

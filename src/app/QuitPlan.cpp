#include "app/QuitPlan.h"

#include "app/AppServices.h"
#include "core/DebugLog.h"
#include "core/KeptWork.h"
#include "core/TextLookup.h"
#include "meeting/recorder/MeetingRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

namespace
{

// How often the waiting looks again.
constexpr int kLookEveryMs = 100;
// Without a display no event wakes the wait: posted hand-overs are looked for this often.
constexpr int kLookWithoutDisplayMs = 20;
// Processor time of the working threads that counts as getting on with the work within one
// stall period; a thread stalled in the kernel uses none.
constexpr qint64 kBusyCpuMs = 20;

qint64 ioField(const QByteArray& io, const QByteArray& name)
{
    for (const QByteArray& line : io.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().toLongLong();
    }
    return 0;
}

QByteArray readProc(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool gotOn(const QuitPlan::Progress& from, const QuitPlan::Progress& now)
{
    // Another thread took the work up, or one finished its part.
    if (now.threads != from.threads)
        return true;
    return now.storageBytes != from.storageBytes || now.steps != from.steps
        || now.cpuMs - from.cpuMs >= kBusyCpuMs;
}

// The wait under way, for a quit asked for again meanwhile.
struct WaitUnderWay {
    const QuitPlan::Waiting* waiting = nullptr;
    std::unique_ptr<QWidget>* saving = nullptr;
    QElapsedTimer* stalledFor = nullptr;
};
WaitUnderWay gUnderWay;

} // namespace

QuitPlan::Progress QuitPlan::threadsProgress(const QList<int>& threads)
{
    Progress progress;
    progress.threads = threads;
    for (const int tid : threads) {
        const QString task = QStringLiteral("/proc/self/task/%1/").arg(tid);
        // What the thread's own reads and writes took, whatever the file system: a write to
        // a network or FUSE folder never reaches the block layer's count.
        const QByteArray io = readProc(task + QStringLiteral("io"));
        progress.storageBytes += ioField(io, "rchar") + ioField(io, "wchar");
        // The first field: nanoseconds on a processor.
        const QByteArray schedstat = readProc(task + QStringLiteral("schedstat"));
        progress.cpuMs += schedstat.split(' ').value(0).toLongLong() / 1000000;
    }
    return progress;
}

QuitPlan::Progress QuitPlan::keptWorkProgress()
{
    Progress progress = threadsProgress(KeptWork::workingThreads());
    progress.steps = KeptWork::stepsDone();
    return progress;
}

void QuitPlan::requestQuit()
{
    if (!gUnderWay.waiting) {
        QCoreApplication::quit();
        return;
    }
    const Waiting& waiting = *gUnderWay.waiting;
    const QString names = waiting.names().join(QStringLiteral("; "));
    const double idle = gUnderWay.stalledFor->elapsed() / 1000.0;
    std::fprintf(stderr,
        "Still finishing before the program ends: %s (given up once it makes no progress for "
        "%g s; none for %.1f s now)\n",
        qPrintable(names), waiting.stallMs / 1000.0, idle);
    std::fflush(stderr);
    if (!waiting.display)
        return;
    std::unique_ptr<QWidget>& saving = *gUnderWay.saving;
    if (!saving)
        saving.reset(makeSavingWindow());
    // The user reads the files still being saved in the interface language; the rest is
    // what "Saving…" already says.
    const QStringList shown = KeptWork::pendingShown();
    auto* what = saving->findChild<QLabel*>(QStringLiteral("SavingWhat"));
    if (what && !shown.isEmpty()) {
        what->setText(shown.join(u'\n'));
        what->show();
        saving->adjustSize();
    }
    saving->show();
    saving->raise();
}

bool QuitPlan::finishKeptWork(const Waiting& waiting)
{
    if (!waiting.busy())
        return true;
    std::unique_ptr<QWidget> saving;
    QElapsedTimer since;
    since.start();
    QElapsedTimer stalledFor;
    stalledFor.start();
    debugLog(QStringLiteral("quit: finishing ") + waiting.names().join(QStringLiteral("; ")));
    gUnderWay = {&waiting, &saving, &stalledFor};
    const auto over = qScopeGuard([] { gUnderWay = {}; });
    Progress from = waiting.progress();
    // Wakes the wait below at least this often.
    QTimer look;
    look.start(kLookEveryMs);
    while (waiting.busy()) {
        const Progress now = waiting.progress();
        if (gotOn(from, now) || waiting.endsByItself()) {
            from = now;
            stalledFor.restart();
        } else if (stalledFor.hasExpired(waiting.stallMs)) {
            std::fprintf(stderr, "Given up at quit, as it made no progress for %g s: %s\n",
                waiting.stallMs / 1000.0, qPrintable(waiting.names().join(QStringLiteral("; "))));
            return false;
        }
        if (!waiting.display) {
            // The display's connection is gone: only the hand-overs posted by the workers
            // are delivered (no painting), as the event dispatcher would end the program
            // on it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            QThread::msleep(kLookWithoutDisplayMs);
            continue;
        }
        if (!saving && since.hasExpired(waiting.showSavingAfterMs)) {
            saving.reset(makeSavingWindow());
            saving->show();
        }
        // Not an event loop of its own: the application's has ended, and a quit asked again
        // meanwhile would end any new one at once.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QuitPlan::Waiting QuitPlan::keptWorkOf(AppServices& services)
{
    Waiting waiting;
    MeetingRecorder* recorder = &services.meetingRecorder;
    waiting.busy = [recorder] {
        return KeptWork::isPending() || recorder->phase() == MeetingRecorder::Phase::stopping;
    };
    waiting.names = [recorder] {
        QStringList names = KeptWork::pending();
        if (recorder->phase() == MeetingRecorder::Phase::stopping)
            names.append(QStringLiteral("stopping the meeting"));
        return names;
    };
    // Each step of a meeting's stop has its own time limit.
    waiting.endsByItself
        = [recorder] { return recorder->phase() == MeetingRecorder::Phase::stopping; };
    return waiting;
}

QWidget* QuitPlan::makeSavingWindow()
{
    auto* window = new QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus);
    window->setObjectName(QStringLiteral("SavingAtQuit"));
    window->setWindowTitle(QStringLiteral("Velmoratix"));
    auto* label = new QLabel(L("Đang lưu…"));
    label->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(label);
    // What is being kept, once a quit asked again wants to know.
    auto* what = new QLabel;
    what->setObjectName(QStringLiteral("SavingWhat"));
    what->setTextFormat(Qt::PlainText);
    what->hide();
    layout->addWidget(what);
    window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    return window;
}

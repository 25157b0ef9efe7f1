#include "app/QuitPlan.h"

#include "app/AppServices.h"
#include "core/KeptWork.h"
#include "core/TextLookup.h"
#include "meeting/recorder/MeetingRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>
#include <memory>

namespace
{

// How often the waiting looks again.
constexpr int kLookEveryMs = 100;
// Processor time that counts as getting on with the work within one stall period: the
// waiting's own turns of the event loop take far less.
constexpr qint64 kBusyCpuMs = 100;

qint64 ioField(const QByteArray& io, const QByteArray& name)
{
    for (const QByteArray& line : io.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().toLongLong();
    }
    return 0;
}

bool gotOn(const QuitPlan::Progress& from, const QuitPlan::Progress& now)
{
    return now.storageBytes != from.storageBytes || now.cpuMs - from.cpuMs >= kBusyCpuMs;
}

} // namespace

QuitPlan::Progress QuitPlan::processProgress()
{
    Progress progress;
    // Storage bytes, not every byte passed to write(): the X connection and the log are
    // no progress of a save.
    QFile io(QStringLiteral("/proc/self/io"));
    if (io.open(QIODevice::ReadOnly)) {
        const QByteArray text = io.readAll();
        progress.storageBytes = ioField(text, "read_bytes") + ioField(text, "write_bytes");
    }
    timespec cpu{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0)
        progress.cpuMs = qint64(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000;
    return progress;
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
    Progress from = waiting.progress();
    // Wakes the wait below at least this often.
    QTimer look;
    look.start(kLookEveryMs);
    while (waiting.busy()) {
        const Progress now = waiting.progress();
        if (gotOn(from, now)) {
            from = now;
            stalledFor.restart();
        } else if (stalledFor.hasExpired(waiting.stallMs)) {
            std::fprintf(stderr, "Given up at quit, as it made no progress for %g s: %s\n",
                waiting.stallMs / 1000.0, qPrintable(waiting.names().join(QStringLiteral("; "))));
            return false;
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
    window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    return window;
}

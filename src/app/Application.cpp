#include "app/Application.h"

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/DisplayCheck.h"
#include "app/QuitPlan.h"
#include "app/SingleInstance.h"
#include "app/StatusItem.h"
#include "core/AppSettings.h"
#include "core/ProcessLocale.h"
#include "core/QtTexts.h"
#include "core/TextLookup.h"
#include "notch/NotchController.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

int gSignalPipe[2] = {-1, -1};

constexpr int kRunningElsewhereShownMs = 20000;
// How long a quit waits for background jobs that were called off.
constexpr int kJobsAtQuitMs = 2000;
// How long a quit waits for the stores' writers: a store on a folder that stopped answering
// must not keep the profile for good.
constexpr int kStoresAtQuitMs = 10000;

// What an end while the event loop still runs needs: set while it runs.
struct RunningProgram {
    AppServices* services = nullptr;
    SingleInstance* instance = nullptr;
};
RunningProgram gRunning;

void onQuitSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop, which quits properly.
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[0], &byte, 1);
}

// Turns SIGTERM and SIGINT into an orderly quit, so that pending saves are flushed.
void quitOnSignals(QObject* context)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(gSignalPipe[1], &byte, 1);
        // Asked again while kept work is finished: says what is still being kept.
        QuitPlan::requestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Says on this display where the program runs with the same data: on another display, or
// on another machine. The note closes itself after a while, as nobody may be at this
// display to read it.
void tellRunningElsewhere(SingleInstance::Start found, const SingleInstance& instance)
{
    QLocale::setDefault(AppLanguage::current().formatLocale(QLocale::system()));
    const QString where = found == SingleInstance::Start::otherMachine
        ? L("Velmoratix đang chạy trên máy %@ với cùng dữ liệu. Hãy thoát nó ở đó trước khi mở ở "
            "đây.",
            instance.runningHost())
        : L("Velmoratix đang chạy trên màn hình %@ với cùng dữ liệu. Hãy thoát nó ở đó trước khi "
            "mở ở đây.",
            instance.runningDisplay());
    QMessageBox box(QMessageBox::Information, QStringLiteral("Velmoratix"), where);
    box.setObjectName(QStringLiteral("RunningElsewhere"));
    box.setTextFormat(Qt::PlainText);
    QTimer::singleShot(kRunningElsewhereShownMs, &box, &QMessageBox::accept);
    box.exec();
}

// Everything is saved by now: a relaunch a language change asked for starts the same
// executable afresh, without a shell, and finds the place of the running program free.
void relaunchIfAsked(SingleInstance& instance)
{
    if (!relaunchRequested())
        return;
    instance.release();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

// The end around work left behind: a thread stalled in the kernel keeps the process, and
// every file it has open, until its disk answers, so the profile's lock is let go by hand
// first, and the next start runs meanwhile.
[[noreturn]] void endAround(SingleInstance& instance, int status)
{
    instance.release();
    relaunchIfAsked(instance);
    std::fflush(nullptr);
    ::_exit(status);
}

// Qt's X11 back end ends the program with exit() once the connection to the display breaks
// (the session ended, the server crashed), right after it warns so. What the user asked to
// keep needs no window: it is finished as at a quit, the stores are saved, and the program
// ends around what is left, before exit() destroys anything a worker still uses.
void finishOnDisplayLoss()
{
    RunningProgram running = std::exchange(gRunning, {});
    std::fprintf(stderr, "The display went away; finishing what is being saved before ending.\n");
    QuitPlan::Waiting waiting = QuitPlan::keptWorkOf(*running.services);
    waiting.display = false;
    QuitPlan::finishKeptWork(waiting);
    running.services->saveStores(QDeadlineTimer(kStoresAtQuitMs));
    std::fprintf(stderr, "Ended as the display went away.\n");
    endAround(*running.instance, 1);
}

QtMessageHandler gQtMessages = nullptr;

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (gQtMessages)
        gQtMessages(type, context, message);
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))
        && gRunning.services && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        finishOnDisplayLoss();
}

} // namespace

int runApplication(int argc, char** argv)
{
    // Without an X server Qt would abort with a message about plugins; say what is missing.
    if (const auto problem = displayProblem(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        return 1;
    }
    // In a Wayland session Qt would pick its Wayland back end, where panels cannot be
    // placed and keys cannot be grabbed; XWayland serves everything this program does.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    useCNumbersInCLibrary();
    QApplication::setApplicationName(QStringLiteral("Velmoratix"));
    QApplication::setOrganizationName(QStringLiteral("Velmoratix"));
    QApplication::setDesktopFileName(QStringLiteral("velmoratix"));
    // A tray utility: closing its last window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // One program per profile: a second start on the same data (an autostart beside a
    // start by hand, a double click on the menu entry) brings the running one forward and
    // ends before it reads or writes anything of the user's. A start on another display
    // or another machine with the same data says where the program runs, and ends as well.
    SingleInstance instance(AppSettings::appSupportDirectory(), SingleInstance::runtimeFolder(),
        SingleInstance::currentDisplay());
    const SingleInstance::Start found = instance.start(10000);
    switch (found) {
    case SingleInstance::Start::first:
        break;
    case SingleInstance::Start::handedOver:
        std::fprintf(stderr, "Velmoratix is already running; its panel has been opened.\n");
        return 0;
    case SingleInstance::Start::noAnswer:
        std::fprintf(stderr,
            "Velmoratix is already running but does not answer; end it before starting "
            "another.\n");
        return 1;
    case SingleInstance::Start::otherDisplay:
    case SingleInstance::Start::otherMachine: {
        const bool machine = found == SingleInstance::Start::otherMachine;
        std::fprintf(stderr,
            "Velmoratix is already running on %s %s with the same data; quit it there before "
            "starting it here.\n",
            machine ? "the machine" : "display",
            qPrintable(machine ? instance.runningHost() : instance.runningDisplay()));
        tellRunningElsewhere(found, instance);
        return 1;
    }
    }
    quitOnSignals(&app);
    // Qt's own widgets write as the interface language does, whatever the session's LANG
    // says; a region of that same language keeps its own forms. The program's dates and
    // numbers follow LC_TIME and LC_NUMERIC besides (LocaleFormats).
    QLocale::setDefault(AppLanguage::current().formatLocale(QLocale::system()));
    installInterfaceQtTexts(TextTables::shared(), &app);

    // Made after the application object and destroyed before it, last made first.
    // The icon goes into the tray first: the tray embeds it while the services are made,
    // and the menu is given to it once they are.
    std::unique_ptr<QSystemTrayIcon> icon = StatusItem::showIcon();
    // The history is read once the tray icon is up (see applicationDidFinishLaunching()).
    auto services = std::make_unique<AppServices>(AppServices::HistoryLoad::whenAsked);
    auto delegate = std::make_unique<AppDelegate>(*services);
    delegate->adoptTrayIcon(std::move(icon));
    // Launching is finished once the event loop runs.
    QTimer::singleShot(0, delegate.get(),
        [d = delegate.get()] { d->applicationDidFinishLaunching(AppDelegate::Launch::trayFirst); });
    // A later start opens the panel as the tray menu's items do, on the tab it last showed.
    QObject::connect(
        &instance, &SingleInstance::comeForwardRequested, delegate.get(), [d = delegate.get()] {
            if (NotchController* notch = d->notch())
                notch->expand(std::nullopt, true, true);
        });

    gRunning = {services.get(), &instance};
    gQtMessages = qInstallMessageHandler(onQtMessage);
    const int status = QApplication::exec();
    // The program's end, step by step (QuitPlan.h). What the user asked to keep is finished
    // first, while everything it needs is still there.
    const bool keptFinished = QuitPlan::finishKeptWork(QuitPlan::keptWorkOf(*services));
    // A display lost from here on ends nothing that is kept.
    gRunning = {};
    // Its hot keys and tray icon are given back before a new process may ask for them.
    delegate.reset();
    // The pool's jobs may use the services (a job holds what it works for by reference):
    // they end before the services go. Long ones were called off as the event loop ended,
    // and readers that may stall run on threads of their own. A job that ignores its cancel
    // all the same (a write stalled in the kernel) is left behind: the stores are saved
    // without waiting on anything stalled and the process ends around it, as waiting would
    // keep the user's next start out for good.
    const bool poolFinished = QThreadPool::globalInstance()->waitForDone(kJobsAtQuitMs);
    if (!poolFinished)
        std::fprintf(stderr, "A background job did not end at quit; it is left behind.\n");
    // Every store's save is bounded on either road: the services' ends below then find
    // nothing left to write.
    const bool storesSaved = services->saveStores(QDeadlineTimer(kStoresAtQuitMs));
    if (!keptFinished || !poolFinished || !storesSaved)
        endAround(instance, status);
    services.reset();
    relaunchIfAsked(instance);
    return status;
}

#include "app/QuitPlan.h"

#include "core/AtomicFile.h"
#include "core/KeptWork.h"
#include "support/SessionRegion.h"
#include "support/SlowFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

bool savingShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "SavingAtQuit" && w->isVisible())
            return true;
    return false;
}

// Waits for KeptWork's holds, measured by the real meter.
QuitPlan::Waiting waitingForHolds(int stallMs)
{
    QuitPlan::Waiting waiting;
    waiting.busy = [] { return KeptWork::isPending(); };
    waiting.names = [] { return KeptWork::pending(); };
    waiting.stallMs = stallMs;
    return waiting;
}

} // namespace

// Kept work is waited for as long as it gets on, past the stall period and with "Saving…"
// shown, and its hand-over on the GUI thread still runs; work that makes no progress for
// the stall period is given up, named by its hold. The meter is the test's own: a save that
// gets on writes, a stalled one does not.
TEST(QuitPlan, WaitsForKeptWorkThatGetsOnAndGivesUpOnlyWhatStalls)
{
    for (const bool getsOn : {true, false}) {
        SCOPED_TRACE(getsOn ? "a save that gets on" : "a stalled write");
        KeptWork::Hold hold = KeptWork::hold("saving big.png");
        QuitPlan::Progress meter;
        bool handedOver = false;
        bool sawSaving = false;
        // The save ends, as a hand-over on the GUI thread, well after one stall period.
        QObject round;
        QTimer::singleShot(900, &round, [&] {
            if (getsOn) {
                handedOver = true;
                hold.reset();
            }
        });
        QuitPlan::Waiting waiting;
        waiting.busy = [&] {
            sawSaving = sawSaving || savingShown();
            return KeptWork::isPending();
        };
        waiting.names = [] { return KeptWork::pending(); };
        waiting.progress = [&] {
            if (getsOn)
                ++meter.storageBytes;
            return meter;
        };
        waiting.stallMs = 300;
        waiting.showSavingAfterMs = 100;
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(QuitPlan::finishKeptWork(waiting), getsOn);
        EXPECT_EQ(handedOver, getsOn);
        EXPECT_TRUE(sawSaving);
        EXPECT_FALSE(savingShown());
        if (!getsOn) {
            EXPECT_LT(took.elapsed(), 900);
            EXPECT_EQ(KeptWork::pending(), QStringList{"saving big.png"});
            hold.reset();
        }
        EXPECT_FALSE(KeptWork::isPending());
    }
}

// The real meter watches only the threads doing kept work. A save stalled in the kernel (a
// FIFO with no reader stands in: opening it for writing blocks) is given up after its
// period however busy the rest of the program is: a thread beside it that writes and
// computes, and the GUI thread repainting at 30 Hz. A save that keeps writing is waited for
// past that period.
TEST(QuitPlan, TheRealMeterWatchesOnlyTheThreadsDoingKeptWork)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("stalled.png"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    constexpr int kStallMs = 1000;
    std::atomic<bool> over = false;

    // Busy beside the kept work, doing none of it.
    std::thread beside([&] {
        QFile file(dir.filePath("beside.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        quint64 sum = 0;
        while (!over) {
            file.seek(0);
            file.write(block);
            file.flush();
            for (int i = 0; i < 100000; ++i)
                sum += quint64(i) * sum + 1;
        }
        EXPECT_NE(sum, 0u);
    });
    QWidget repainted;
    repainted.resize(200, 200);
    repainted.show();
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, &repainted, [&] { repainted.repaint(); });
    frames.start(33);

    for (const bool getsOn : {false, true}) {
        SCOPED_TRACE(getsOn ? "a save that keeps writing" : "a save stalled in the kernel");
        KeptWork::Hold hold = KeptWork::hold(getsOn ? "saving big.png" : "saving stalled.png");
        std::atomic<bool> let = false;
        std::thread saving([&, getsOn] {
            const KeptWork::Working working;
            if (!getsOn) {
                const int fd = ::open(fifo.constData(), O_WRONLY);
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            // Writes for three stall periods, then the save is done.
            QFile file(dir.filePath("big.png"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QElapsedTimer writing;
            writing.start();
            const QByteArray block(64 * 1024, 'p');
            while (!let && !writing.hasExpired(3 * kStallMs)) {
                file.write(block);
                file.flush();
                file.seek(0);
            }
            QMetaObject::invokeMethod(
                qApp, [&] { hold.reset(); }, Qt::QueuedConnection);
        });
        // Lets a meter that never gives up (one over the whole process) end all the same.
        QObject round;
        QTimer::singleShot(20000, &round, [&] {
            let = true;
            hold.reset();
        });
        const QuitPlan::Waiting waiting = waitingForHolds(kStallMs);
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(QuitPlan::finishKeptWork(waiting), getsOn);
        if (!getsOn) {
            EXPECT_GE(took.elapsed(), kStallMs);
            EXPECT_EQ(KeptWork::pending(), QStringList{"saving stalled.png"});
            hold.reset();
            // A reader lets the stalled open end.
            const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
            saving.join();
            if (reader >= 0)
                ::close(reader);
        } else {
            EXPECT_GE(took.elapsed(), 3 * kStallMs);
            saving.join();
        }
        let = true;
        EXPECT_FALSE(KeptWork::isPending());
    }
    over = true;
    beside.join();
}

// A quit asked again while kept work is still on its way says what it is: on stderr by its
// log name, and in the "Saving…" window by its interface text alone.
TEST(QuitPlan, AQuitAskedAgainShowsTheFilesStillBeingSavedInTheInterfaceLanguage)
{
    KeptWork::Hold save = KeptWork::hold("saving /pictures/big.png", "Đang lưu big.png…");
    KeptWork::Hold copy = KeptWork::hold("copying a picture");
    QString shown;
    QObject round;
    QTimer::singleShot(50, &round, [&] {
        QuitPlan::requestQuit();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "SavingAtQuit" && w->isVisible()) {
                if (auto* what = w->findChild<QLabel*>(QStringLiteral("SavingWhat")))
                    shown = what->isVisible() ? what->text() : QString();
            }
        }
        save.reset();
        copy.reset();
    });
    QuitPlan::Waiting waiting;
    waiting.busy = [] { return KeptWork::isPending(); };
    waiting.names = [] { return KeptWork::pending(); };
    waiting.progress = [] { return QuitPlan::Progress{}; };
    waiting.endsByItself = [] { return true; };
    waiting.showSavingAfterMs = 100000;
    EXPECT_TRUE(QuitPlan::finishKeptWork(waiting));
    EXPECT_EQ(shown, QStringLiteral("Đang lưu big.png…"));
}

// The quit's messages on stderr are English sentences: their numbers take a decimal point in
// a region that writes a comma too.
TEST(QuitPlan, ItsMessagesWriteADecimalPointInEveryRegion)
{
    VX_IN_REGION("de_DE.UTF-8");
    KeptWork::Hold save = KeptWork::hold("saving big.png");
    QTemporaryFile log;
    ASSERT_TRUE(log.open());
    std::fflush(stderr);
    const int terminal = ::dup(STDERR_FILENO);
    ::dup2(log.handle(), STDERR_FILENO);
    QObject round;
    QTimer::singleShot(50, &round, [] { QuitPlan::requestQuit(); });
    QuitPlan::Waiting waiting;
    waiting.busy = [] { return KeptWork::isPending(); };
    waiting.names = [] { return KeptWork::pending(); };
    waiting.progress = [] { return QuitPlan::Progress{}; };
    waiting.stallMs = 250;
    waiting.showSavingAfterMs = 100000;
    EXPECT_FALSE(QuitPlan::finishKeptWork(waiting));
    std::fflush(stderr);
    ::dup2(terminal, STDERR_FILENO);
    ::close(terminal);
    save.reset();
    QFile written(log.fileName());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(said.contains(QRegularExpression(
        "no progress for 0\\.25 s; none for \\d\\.\\d s now\\).*Given up at quit, as it made no "
        "progress for 0\\.25 s: saving big\\.png",
        QRegularExpression::DotMatchesEverythingOption)))
        << said.toStdString();
}

// A save to a slow disk is waited for as long as its bytes keep reaching the disk, for
// several stall periods, whether the disk's cache takes them at once and the flush at the
// commit waits for them (a USB stick), or each write waits for them (a network folder
// without a cache); and the file is whole.
TEST(QuitPlan, ASaveToASlowDiskIsWaitedForWhileItsBytesReachTheDisk)
{
    constexpr int kStallMs = 1000;
    struct Case {
        const char* how;
        int bytesPerSecond;
        int size;
    };
    // Two to three stall periods in all, each piece well within one.
    const Case cases[] = {{"cached", 4 << 20, 8 << 20}, {"through", 512 << 10, 1536 << 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        SlowFolder folder(c.bytesPerSecond, c.how);
        if (!folder.mounted())
            GTEST_SKIP() << "no FUSE here (/dev/fuse)";
        QByteArray picture(c.size, Qt::Uninitialized);
        QRandomGenerator(c.size).fillRange(
            reinterpret_cast<quint32*>(picture.data()), picture.size() / 4);
        const QString path = folder.at() + "/big.png";

        KeptWork::Hold hold = KeptWork::hold("saving big.png");
        bool written = false;
        QString error;
        std::thread saving([&] {
            const KeptWork::Working working;
            written = AtomicFile::write(path, picture, AtomicFile::Access::Visible, &error);
            QMetaObject::invokeMethod(
                qApp, [&] { hold.reset(); }, Qt::QueuedConnection);
        });
        const QuitPlan::Waiting waiting = waitingForHolds(kStallMs);
        QElapsedTimer took;
        took.start();
        const bool finished = QuitPlan::finishKeptWork(waiting);
        const qint64 ms = took.elapsed();
        saving.join();
        // The hand-over, when the wait gave up before it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        std::printf("%s save of %d bytes at %d bytes/s: %s after %lld ms\n", c.how, c.size,
            c.bytesPerSecond, finished ? "finished" : "given up", ms);
        std::fflush(stdout);
        EXPECT_TRUE(finished);
        EXPECT_GE(ms, 2 * kStallMs);
        EXPECT_TRUE(written) << error.toStdString();
        QFile disk(folder.underneath() + "/big.png");
        ASSERT_TRUE(disk.open(QIODevice::ReadOnly));
        EXPECT_TRUE(disk.readAll() == picture);
        EXPECT_FALSE(KeptWork::isPending());
    }
}

// A test in another region leaves the process as it found it for the tests after it: the
// environment the programs it starts inherit, and its C library's locale.
TEST(SessionRegion, PutsTheEnvironmentAndTheCLibraryBack)
{
    const bool hadLocPath = qEnvironmentVariableIsSet("LOCPATH");
    const QByteArray locPath = qgetenv("LOCPATH");
    const QByteArray lcAll = qgetenv("LC_ALL");
    const std::string cLibrary = std::setlocale(LC_ALL, nullptr);
    {
        VX_IN_REGION("de_DE.UTF-8");
    }
    EXPECT_EQ(qgetenv("LC_ALL"), lcAll);
    EXPECT_EQ(qEnvironmentVariableIsSet("LOCPATH"), hadLocPath);
    EXPECT_EQ(qgetenv("LOCPATH"), locPath);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), cLibrary);
}

// The history's clipboard watch against real owners: xclip processes that each serve one
// copy until the next one takes the clipboard over.
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "platform/ClipboardReader.h"
#include "support/TestSupport.h"
#include "support/X11RoundTrips.h"
#include "support/fake/FakeFrontApplication.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// How long this thread has stood ready to run while the processors ran others, in ns.
qint64 queuedNs()
{
    QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stats.open(QIODevice::ReadOnly))
        return 0;
    return stats.readAll().split(' ').value(1).toLongLong();
}

class ClipboardCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(reader->reportsChanges());
        settings.setHistoryLimit(1000);
        store = std::make_unique<ClipboardStore>(dir.path(), settings, monitor, pasteboard);
        front.app = FrontApp{"Xclip", 4242, "Terminal"};
        monitor.start();
    }
    void TearDown() override
    {
        // Taking the clipboard back ends the last xclip.
        QGuiApplication::clipboard()->setText("done");
        xRoundTrip();
    }

    // Starts xclip serving `content`; it keeps serving in the background until another
    // owner takes the clipboard.
    static void copy(const QByteArray& content)
    {
        QProcess xclip;
        xclip.start("xclip", {"-selection", "clipboard"});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        xclip.write(content);
        xclip.closeWriteChannel();
        ASSERT_TRUE(xclip.waitForFinished(10000));
    }

    QStringList texts() const
    {
        QStringList result;
        for (const ClipItem& clip : store->items())
            result.append(clip.text.value_or(QString()));
        return result;
    }

    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    std::unique_ptr<ClipboardReader> reader = ClipboardReader::create();
    Pasteboard pasteboard{QGuiApplication::clipboard(), *reader};
    FakeFrontApplication front;
    std::unique_ptr<ClipboardStore> store;
    ClipboardMonitor monitor{pasteboard, settings, front,
        [this]() -> ClipboardStore& { return *store; },
        [](const QString&, ClipboardMonitor::RecognitionDone) {}};
};

} // namespace

TEST_F(ClipboardCapture, EveryCopyOfAQuickSeriesIsRecordedInOrder)
{
    // Each copy follows the last one 100 ms after the program was told of it, while that
    // copy may still be being read. Not sooner: xclip's first process exits once it has
    // read its input, and the one it leaves behind takes the clipboard only when it next
    // runs, which on a busy machine can be after a later xclip has taken it (the X
    // server's order of the owners is the order of the copies). Nor before the program
    // has heard of the copy: an xclip quits as soon as the next one takes over, so a copy
    // replaced before the program's thread could ask for it is gone for any reader.
    const qint64 before = pasteboard.changeCount();
    QStringList copied;
    for (int i = 0; i < 20; ++i) {
        copied.prepend(QStringLiteral("burst copy %1").arg(i));
        copy(copied.first().toUtf8());
        ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before + i; }, 10000))
            << "no change reported for " << copied.first().toStdString();
        QTest::qWait(100);
    }
    EXPECT_TRUE(waitUntil([&] { return texts().size() >= copied.size(); }, 30000));
    EXPECT_EQ(texts(), copied);
}

TEST_F(ClipboardCapture, ALargeCopyIsRecordedWholeWhileTheInterfaceKeepsRunning)
{
    // 10 MB of lines, with a non-ASCII letter so that the UTF-8 size differs from the
    // character count.
    QByteArray content;
    content.reserve(10 * 1024 * 1024);
    for (int line = 0; content.size() < 10 * 1024 * 1024; ++line)
        content += "dòng " + QByteArray::number(line) + " of a very large copy\n";

    // The longest the event loop went without running a 5 ms timer, less the time the
    // thread stood ready while other programs had the processors: a busy machine delays
    // the timer without the program holding its thread.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 lastWaited = queuedNs();
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 waited = queuedNs();
        longestGap = std::max(longestGap, now - last - (waited - lastWaited) / 1000000);
        last = now;
        lastWaited = waited;
    });
    QTemporaryDir files;
    QFile file(files.filePath("large.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // Detached, with no pipes of ours for xclip to wait on.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/proc/thread-self/schedstat")));
    ASSERT_TRUE(QProcess::startDetached("xclip", {"-selection", "clipboard", file.fileName()}));
    clock.start();
    lastWaited = queuedNs();
    tick.start(5);
    ASSERT_TRUE(waitUntil([&] { return !store->items().isEmpty(); }, 60000));
    tick.stop();

    const ClipItem clip = store->items().first();
    EXPECT_EQ(clip.kind, ClipKind::text);
    EXPECT_EQ(clip.byteSize, content.size());
    EXPECT_TRUE(clip.text == QString::fromUtf8(content));
    EXPECT_LT(longestGap, 100) << "the main thread was held for " << longestGap << " ms";
}

// Calls a user makes from the GUI thread return to the event loop within a frame while
// the other side is held: the disk does not flush, the thread pool (and with it a pending
// erase) does not run, or the picture is a large photograph. Each call then does its work
// once the other side lets go.

#include "SettingsWindowParts.h"
#include "app/SettingsView.h"
#include "app/StatusItem.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/AtomicFile.h"
#include "core/Shortcuts.h"
#include "imagedoc/EditorDoc.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/ui/FakePlaybackOutput.h"
#include "meeting/ui/MeetingReviewView.h"
#include "meeting/ui/ReviewExportBar.h"
#include "platform/DesktopEntries.h"
#include "platform/linux/XdgAutostart.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeGlobalHotKeys.h"
#include "support/fake/FakeMainQueue.h"
#include "video/ClickLog.h"

#include <QCheckBox>
#include <QColorSpace>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// How long the held side holds at most: a call that waits on it takes this long.
constexpr auto kHold = std::chrono::seconds(3);
constexpr double kFrameMs = 16;

std::mutex holdMutex;
std::condition_variable holdOpened;
bool held = false;
std::atomic<int> guiThreadFlushes{0};

void waitWhileHeld()
{
    std::unique_lock lock(holdMutex);
    holdOpened.wait_for(lock, kHold, [] { return !held; });
}

// The slow disk: every flush of this process to the disk passes here.
void slowFlush()
{
    if (QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++guiThreadFlushes;
    waitWhileHeld();
}

// Holds the disk and every thread of the pool, so that work handed to either waits;
// lets go when it ends.
class Hold
{
public:
    Hold()
    {
        {
            std::lock_guard lock(holdMutex);
            held = true;
        }
        QThreadPool* pool = QThreadPool::globalInstance();
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([] { waitWhileHeld(); });
    }
    ~Hold()
    {
        {
            std::lock_guard lock(holdMutex);
            held = false;
        }
        holdOpened.notify_all();
    }
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A photograph's size, in a wide-gamut colour space as a phone's pictures come.
QImage photo4K()
{
    QImage image(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 90, 160));
    QPainter painter(&image);
    for (int i = 0; i < 24; ++i)
        painter.fillRect(i * 160, (i * 97) % 2000, 120, 160, QColor(20 + i * 9, 200 - i * 7, 60));
    painter.end();
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    return image;
}

Annot cover(int style)
{
    Annot a;
    a.tool = AnnotTool::blur;
    a.style = style;
    a.points = {QPointF(100, 100), QPointF(900, 700)};
    return a;
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    return AtomicFile::write(path, bytes, AtomicFile::Access::Visible);
}

struct FrameBudget : testing::Test, SettingsWindowParts {
    const QImage picture = photo4K();
    FakeMainQueue queue;

    // The settings window over a real autostart entry, as the program builds it.
    XdgAutostart autostart{dir.filePath("autostart"), "/usr/bin/velmoratix", writeAtomically};

    // A meeting in review, whose transcript is exported.
    MeetingStore store{dir.filePath("meetings")};
    FakePlaybackOutput::Log playback;
    Meeting meeting;

    void SetUp() override
    {
        meeting.title = QStringLiteral("Standup");
        meeting.created = QDateTime::fromSecsSinceEpoch(1'760'000'000, QTimeZone::utc());
        meeting.duration = 2;
        const MeetingSpeaker me{QUuid::createUuid(), QStringLiteral("Me"), 0};
        meeting.speakers = {me};
        meeting.turns.append(MeetingTurn{QUuid::createUuid(), me.id, MeetingChannel::me, 0, 1,
            QStringLiteral("hello"), std::nullopt, false});
        store.save(meeting);
        store.flush();
    }

    std::unique_ptr<MeetingReviewView> review(const QString& exportPath)
    {
        MeetingReviewView::Hooks h;
        h.later = [](int, std::function<void()>) {};
        h.output = [this] { return std::make_unique<FakePlaybackOutput>(playback); };
        h.chooseExportFile = [exportPath](const QString&, MeetingExportFormat) {
            return std::optional<QString>(exportPath);
        };
        return std::make_unique<MeetingReviewView>(meeting.id, store, std::move(h));
    }

    std::unique_ptr<SettingsView> settingsView()
    {
        return std::make_unique<SettingsView>(services(
            autostart, [] { return true; }, [] {}, [] {}));
    }
};

} // namespace

// Stands in for the C library's flushes in this test program.
extern "C" int fsync(int fd)
{
    slowFlush();
    return int(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    slowFlush();
    return int(syscall(SYS_fdatasync, fd));
}

TEST_F(FrameBudget, CallsReturnWithinAFrameWhileTheOtherSideIsHeld)
{
    struct Row {
        const char* what;
        // Made before the other side is held.
        std::function<void(EditorDoc&)> arrange;
        // The call under test, on the GUI thread.
        std::function<void(EditorDoc&)> act;
        // Once the other side has let go and the work is done: what the call did.
        std::function<void(EditorDoc&)> check;
    };
    const QString cache = dir.filePath("cache/status-icon");
    const QString transcript = dir.filePath("Standup.txt");
    const QString saved = dir.filePath("saved.png");
    const QRectF hole(200, 200, 300, 200);
    const QImage shown = picture;
    std::unique_ptr<MeetingReviewView> reviewView;
    std::unique_ptr<SettingsView> settingsWindow;
    QString saveError = QStringLiteral("not called");
    QObject receiver;
    const QString clickLog = dir.filePath("data/clicks/Recording 1-0123456789abcdef.json");
    const std::vector<ClickEvent> clicks = {{0.5, 0.25, 0.75}, {2.0, 0.5, 0.5}};
    std::optional<bool> clickLogWritten;

    const auto none = [](EditorDoc&) {};
    const Row rows[] = {
        {"the tray icon's cache is written", none,
            [&](EditorDoc&) {
                StatusItem::cachedPictures(cache, QStringLiteral("build"), [] {
                    QImage icon(22, 22, QImage::Format_ARGB32_Premultiplied);
                    icon.fill(Qt::white);
                    return QList<QImage>{icon};
                });
            },
            [&](EditorDoc&) { EXPECT_TRUE(QFile::exists(cache)); }},
        {"a meeting's transcript is exported as text",
            [&](EditorDoc&) { reviewView = review(transcript); },
            [&](EditorDoc&) { reviewView->exportBar()->exportMeeting(MeetingExportFormat::txt); },
            [&](EditorDoc&) {
                QFile file(transcript);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_TRUE(file.readAll().contains("hello"));
            }},
        {"launch at login is switched on", [&](EditorDoc&) { settingsWindow = settingsView(); },
            [&](EditorDoc&) { settingsWindow->findChild<QCheckBox*>("launchAtLogin")->click(); },
            [&](EditorDoc&) {
                EXPECT_TRUE(autostart.isEnabled());
                EXPECT_TRUE(settingsWindow->launchAtLogin());
            }},
        {"a recording with clicks ends and its click log is written", none,
            [&](EditorDoc&) {
                writeClickLogLater(&receiver, clickLog, clicks, 4.0,
                    [&](bool written) { clickLogWritten = written; });
            },
            [&](EditorDoc&) {
                EXPECT_EQ(clickLogWritten, true);
                EXPECT_EQ(readClickLog(clickLog).clicks, clicks);
            }},
        {"undo with an erase pending", [&](EditorDoc& d) { d.erase(hole); },
            [](EditorDoc& d) { d.undo(); }, [&](EditorDoc& d) { EXPECT_EQ(d.base(), shown); }},
        {"redo with an erase pending", [&](EditorDoc& d) { d.erase(hole); },
            [](EditorDoc& d) {
                d.undo();
                d.redo();
            },
            [&](EditorDoc& d) {
                EXPECT_NE(d.base(), shown);
                EXPECT_EQ(d.undoStack().size(), 1u);
            }},
        {"crop with an erase pending",
            [&](EditorDoc& d) {
                d.erase(hole);
                d.setCropRect(QRectF(0, 0, 1000, 800));
            },
            [](EditorDoc& d) { d.applyCrop(); },
            [](EditorDoc& d) {
                EXPECT_EQ(d.base().size(), QSize(1000, 800));
                EXPECT_EQ(d.undoStack().size(), 2u);
            }},
        {"save with an erase pending", [&](EditorDoc& d) { d.erase(hole); },
            [&](EditorDoc& d) {
                d.saveTo(saved, [&](const QString& error) { saveError = error; });
            },
            [&](EditorDoc&) {
                EXPECT_EQ(saveError, "");
                EXPECT_TRUE(QFile::exists(saved));
            }},
        {"a blur cover shown at full size", [](EditorDoc& d) { d.setAnnots({cover(1)}); },
            [](EditorDoc& d) { d.renderInputs(); },
            [](EditorDoc& d) { EXPECT_TRUE(d.renderInputs().blurred); }},
        {"a pixellated cover shown at full size", [](EditorDoc& d) { d.setAnnots({cover(0)}); },
            [](EditorDoc& d) { d.renderInputs(); },
            [](EditorDoc& d) { EXPECT_TRUE(d.renderInputs().pixelated); }},
        {"the colour picker", none, [](EditorDoc& d) { d.pickColor(QPointF(3000, 50)); },
            [&](EditorDoc& d) {
                // That pixel as seen on an sRGB screen.
                const QColor expected = picture.copy(3000, 50, 1, 1)
                                            .convertedToColorSpace(QColorSpace::SRgb)
                                            .pixelColor(0, 0);
                EXPECT_NEAR(d.color().r, expected.redF(), 0.01);
                EXPECT_NEAR(d.color().g, expected.greenF(), 0.01);
                EXPECT_NEAR(d.color().b, expected.blueF(), 0.01);
            }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        guiThreadFlushes = 0;
        double cpuMs = 0;
        qint64 wallMs = 0;
        // Its copies for the covers, and its erases, are then still to be made.
        std::optional<Hold> hold(std::in_place);
        EditorDoc doc(picture, 1, queue, pasteboard);
        row.arrange(doc);
        {
            QElapsedTimer wall;
            wall.start();
            const double cpuBefore = threadCpuMs();
            row.act(doc);
            // What the call left for the event loop's next pass belongs to it too.
            QCoreApplication::processEvents();
            cpuMs = threadCpuMs() - cpuBefore;
            wallMs = wall.elapsed();
        }
        hold.reset();
        // Waiting shows as time the thread spent without working; working, as its own time.
        EXPECT_LT(wallMs, std::chrono::milliseconds(kHold).count() / 2);
        EXPECT_LT(cpuMs, kFrameMs);
        EXPECT_EQ(guiThreadFlushes, 0);
        finishBackgroundJobs();
        row.check(doc);
    }
}

#include "app/AppDelegate.h"

#include "app/AppServices.h"
#include "app/DebugCommandChannel.h"
#include "app/ShortcutRecorder.h"
#include "capture/CaptureCoordinator.h"
#include "capture/CaptureFiles.h"
#include "clipboard/ClipboardStore.h"
#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "imagedoc/EditorDoc.h"
#include "imageeditor/EditorWindow.h"
#include "imageeditor/EditorWindowController.h"
#include "notch/NotchController.h"
#include "notch/NotchModel.h"
#include "support/AppServicesEnvironment.h"
#include "support/TestSupport.h"
#include "translate/SelectionReader.h"
#include "translate/TextResultView.h"
#include "translate/TranslateController.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(AppDelegate, AnswersTheDebugChannelWhileItLives)
{
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    const QString commands = dir.filePath("commands");
    const auto write = [&](const QByteArray& lines) {
        QFile f(commands);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(lines);
        f.close();
    };
    QSettings& settings = testServices().settings.database();
    settings.setValue("debugCommandFile", commands);
    const auto unset = qScopeGuard([&] { settings.remove("debugCommandFile"); });

    SelectionReader& reader = SelectionReader::shared();
    reader.setForcedCopyMethod(std::nullopt);
    auto delegate = std::make_unique<AppDelegate>(testServices());
    delegate->applicationDidFinishLaunching();

    // Start-up starts the channel's own polling, wired to the delegate.
    write("strategy:key\n");
    EXPECT_TRUE(waitUntil([&] { return reader.forcedCopyMethod() == "key"; }, 3000));
    reader.setForcedCopyMethod(std::nullopt);

    // The rest polls at once instead of waiting for the timer.
    const auto send = [&](const QByteArray& lines) {
        write(lines);
        delegate->debugChannel()->poll(commands);
    };

    const QString dump = dir.filePath("dump");
    send("strategy:menu\nsnapshot:" + dump.toUtf8() + "\n");
    EXPECT_EQ(reader.forcedCopyMethod(), std::optional<QString>("menu"));
    EXPECT_TRUE(QFile::exists(dump + "/windows.txt"));

    send("strategy:\n");
    EXPECT_EQ(reader.forcedCopyMethod(), std::nullopt);

    // Names are whole and case-sensitive.
    send("Strategy:key\nstrategy :key\nstrategykey\n");
    EXPECT_EQ(reader.forcedCopyMethod(), std::nullopt);

    // An empty folder never means "wherever the process is".
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    send("snapshot:\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("windows.txt")));
    QDir::setCurrent(cwd);

    // "remove" drops the clips whose search text holds the argument, case-sensitively;
    // an empty argument removes nothing.
    ClipboardStore& store = ClipboardStore::shared();
    for (const char* text : {"alpha one", "Alpha two", "beta"}) {
        store.add(ClipItem{.id = QUuid::createUuid(),
            .kind = ClipKind::text,
            .text = QString(text),
            .date = QDateTime::currentDateTimeUtc(),
            .byteSize = int(qstrlen(text))});
    }
    const auto texts = [&] {
        QStringList out;
        for (const ClipItem& c : store.items())
            out.append(c.text.value_or(QString()));
        return out;
    };
    send("remove:\n");
    EXPECT_EQ(texts(), (QStringList{"beta", "Alpha two", "alpha one"}));
    send("remove:alpha\n");
    EXPECT_EQ(texts(), (QStringList{"beta", "Alpha two"}));

    // The channel goes with the delegate: nothing polls the file any more.
    const QPointer<DebugCommandChannel> channel = delegate->debugChannel();
    delegate.reset();
    EXPECT_TRUE(channel.isNull());
    // A watcher of the test's own sees the change: a channel still watching the file would
    // have been told of it in the same turn of the event loop.
    QFileSystemWatcher own({commands});
    QSignalSpy seen(&own, &QFileSystemWatcher::fileChanged);
    write("strategy:hid\n");
    ASSERT_TRUE(waitUntil([&] { return seen.count() > 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.forcedCopyMethod(), std::nullopt);
    QFile left(commands);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), QByteArray("strategy:hid\n"));
}

TEST(AppDelegate, CollapseAlsoClosesTheTranslationPopup)
{
    AppDelegate delegate(testServices());
    delegate.applicationDidFinishLaunching();
    FloatingPanel* popup = delegate.translate()->popupPanel();
    delegate.handleDebugCommand("notch:clipboard");
    delegate.handleDebugCommand("popup:hello");
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(delegate.notch()->model().state(), NotchState::expanded);

    delegate.handleDebugCommand("collapse");
    EXPECT_FALSE(popup->isVisible());
    EXPECT_NE(delegate.notch()->model().state(), NotchState::expanded);
}

TEST(AppDelegate, OcrOfAnImageWithoutTextOnlyLogs)
{
    // Recognition fails here (tests never start helper processes): the run is logged
    // with a count of -1, the clipboard keeps what it held and no window opens.
    AppDelegate delegate(testServices());
    delegate.applicationDidFinishLaunching();
    QApplication::clipboard()->setText("held before");
    QWidget* windowBefore = currentTextWindow();
    delegate.handleDebugCommand("ocr:/nonexistent/picture.png");
    ASSERT_TRUE(waitUntil([] {
        const QStringList log = debugLogLines();
        return !log.isEmpty() && log.last().startsWith("ocr -> ");
    }));
    static const QRegularExpression line(QStringLiteral(R"(^ocr -> -1 in \d+\.\d\ds$)"));
    EXPECT_TRUE(line.match(debugLogLines().last()).hasMatch())
        << debugLogLines().last().toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), "held before");
    EXPECT_EQ(currentTextWindow(), windowBefore);
}

TEST(AppDelegate, ShortcutsPreviewOpensANewWindowEachTime)
{
    AppDelegate delegate(testServices());
    const auto previews = [] {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->findChild<ShortcutRecorder*>())
                found.append(w);
        }
        return found;
    };
    const qsizetype before = previews().size();
    delegate.handleDebugCommand("shortcutspreview");
    delegate.handleDebugCommand("shortcutspreview:ignored");
    const QList<QWidget*> windows = previews();
    ASSERT_EQ(windows.size(), before + 2);

    QWidget* window = windows.last();
    QList<ShortcutAction> order;
    for (ShortcutRecorder* row : window->findChildren<ShortcutRecorder*>())
        order.append(row->action());
    EXPECT_EQ(order, ShortcutActions::allCases());
    EXPECT_EQ(window->findChild<QGroupBox*>()->title(), "Shortcuts");

    // 520 by 520, 200 in from the left and from the bottom of the primary screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->geometry(), QRect(screen.left() + 200, screen.bottom() + 1 - 720, 520, 520));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowTitle().isEmpty());
}

TEST(AppServices, PicturesTheEditorWritesHeadTheRecentCapturesAtOnce)
{
    AppServices& services = testServices();
    CaptureCoordinator& capture = services.capture;
    int refreshes = 0;
    const QMetaObject::Connection counting
        = QObject::connect(&capture, &CaptureCoordinator::recentChanged, [&] { ++refreshes; });
    const auto unhook = qScopeGuard([&] { QObject::disconnect(counting); });

    const struct {
        const char* name;
        void (*write)(EditorDoc&);
    } cases[] = {{"save", [](EditorDoc& doc) { doc.saveToFolder(); }},
        {"compress and copy", [](EditorDoc& doc) { doc.compressAndCopy(); }},
        {"done", [](EditorDoc& doc) { doc.copySaveAndClose(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(64, 48, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        EditorWindow* window = services.editors.open(picture, QuickAction::none, 1);
        const QPointer<EditorWindow> open(window);
        // Found as the file that is new or changed, not by comparing its time with the
        // program's clock: the file system's clock need not be the program's.
        QHash<QString, QDateTime> before;
        for (const QFileInfo& file : QDir(picturesFolder()).entryInfoList(QDir::Files))
            before.insert(file.fileName(), file.lastModified());
        refreshes = 0;
        c.write(window->doc());
        ASSERT_TRUE(waitUntil([&] { return refreshes > 0; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(refreshes, 1);
        // The file just written heads the list.
        QStringList written;
        for (const QFileInfo& file : QDir(picturesFolder()).entryInfoList(QDir::Files)) {
            if (before.value(file.fileName()) != file.lastModified())
                written << file.fileName();
        }
        ASSERT_EQ(written.size(), 1) << written.join(u',').toStdString();
        ASSERT_FALSE(capture.recent().isEmpty());
        EXPECT_EQ(QFileInfo(capture.recent().first()),
            QFileInfo(QDir(picturesFolder()).filePath(written.first())));
        if (open)
            open->close();
    }
}

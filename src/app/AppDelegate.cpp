#include "AppDelegate.h"

#include "ClipboardMonitor.h"
#include "ClipboardStore.h"
#include "DebugCommands.h"
#include "NotchController.h"
#include "OCR.h"
#include "ShortcutRecorder.h"
#include "TextLookup.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) { addDebugCommands(); }

void AppDelegate::applicationDidFinishLaunching()
{
    // Before anything else can write the clipboard; what is on it now is never recorded.
    ClipboardMonitor::shared().start();
    OCR::shared().warmUpIfNeeded();
    notch_ = new NotchController(this);

    // The handler is in place before the first poll can read a line.
    QPointer<AppDelegate> weak(this);
    setDebugCommandHandler([weak](const QString& line) {
        if (weak)
            weak->handleDebugCommand(line);
    });
    startDebugCommandPolling();
}

void AppDelegate::handleDebugCommand(const QString& line) { debugCommands_.handle(line); }

QWidget* AppDelegate::showShortcutsPreview()
{
    // Titled, with no close, minimise or resize control. A developer's view: nothing keeps
    // it, and it stays until the program ends.
    auto* window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* section = new QGroupBox(L("Phím tắt"));
    auto* rows = new QVBoxLayout(section);
    for (ShortcutAction action : ShortcutActions::allCases())
        rows->addWidget(new ShortcutRecorder(action));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(section);
    layout->addStretch();

    // 200 points in from the left and from the bottom of the primary screen.
    constexpr int kSide = 520;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window->setFixedSize(kSide, kSide);
    window->setGeometry(screen.left() + 200, screen.bottom() + 1 - 200 - kSide, kSide, kSide);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void AppDelegate::addDebugCommands()
{
    debugCommands_.add(QStringLiteral("strategy"), [](const QString& method) {
        setForcedCopyMethod(method.isEmpty() ? std::nullopt : std::optional<QString>(method));
    });
    debugCommands_.add(QStringLiteral("shortcutspreview"),
                       [this](const QString&) { showShortcutsPreview(); });
    // The notch is made before the channel starts; only a delegate that never launched
    // lacks it.
    debugCommands_.add(QStringLiteral("notch"), [this](const QString& tab) {
        if (notch_)
            notch_->expand(NotchTabs::fromRawValue(tab).value_or(NotchTab::clipboard), true, false);
    });
    debugCommands_.add(QStringLiteral("translate"), [this](const QString& text) {
        if (notch_)
            notch_->showTranslate(text);
    });
    debugCommands_.add(QStringLiteral("collapse"), [this](const QString&) {
        if (notch_)
            notch_->collapse();
    });
    debugCommands_.add(QStringLiteral("remove"), [](const QString& text) {
        // Every text contains the empty text: an empty argument would wipe the history.
        if (text.isEmpty())
            return;
        ClipboardStore& store = ClipboardStore::shared();
        QList<ClipItem> matching;
        for (const ClipItem& clip : store.items()) {
            if (clip.searchText().contains(text, Qt::CaseSensitive))
                matching.append(clip);
        }
        for (const ClipItem& clip : matching)
            store.remove(clip);
    });
    debugCommands_.add(QStringLiteral("snapshot"), [](const QString& folder) {
        // An empty path would drop the dump wherever the process happens to be.
        if (!folder.isEmpty())
            dumpWindows(folder);
    });
}

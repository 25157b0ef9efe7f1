#include "app/AppDelegate.h"

#include "app/AccessibilityProbes.h"
#include "app/DebugCommands.h"
#include "app/HotKeyRegistry.h"
#include "app/OnboardingView.h"
#include "app/SelectionActions.h"
#include "app/SettingsView.h"
#include "app/ShortcutRecorder.h"
#include "app/StatusItem.h"
#include "app/TrustWatch.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/OCR.h"
#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "core/MainQueue.h"
#include "core/MeetingStatus.h"
#include "core/RecordingStatus.h"
#include "core/Shortcuts.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "notch/NotchController.h"
#include "platform/Accessibility.h"
#include "platform/Autostart.h"
#include "platform/DesktopEntries.h"
#include "platform/FrontApplication.h"
#include "platform/GlobalHotKeys.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/PointerSynth.h"
#include "translate/SelectionMonitor.h"
#include "translate/SelectionReader.h"
#include "translate/ShiftTapMonitor.h"
#include "translate/TextResultView.h"
#include "translate/TranslateController.h"

#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace
{

// Windows made on demand are centred when made, and brought forward at every showing.
void centreOnScreen(QWidget* window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void bringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

AppDelegate::Services AppDelegate::Services::shared()
{
    return {Accessibility::shared(), AppSettings::shared(), Shortcuts::shared(),
        GlobalHotKeys::shared(), Autostart::shared()};
}

AppDelegate::AppDelegate(QObject* parent)
    : AppDelegate(Services::shared(), parent)
{
}

AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent)
    , shell_(services)
{
    SelectionReader& reader = SelectionReader::shared();
    selection_ = new SelectionMonitor(
        {GlobalInputMonitor::shared(), reader, AppSettings::shared(), Accessibility::shared(),
            FrontApplication::shared(), MainQueue::shared()},
        this);
    shiftTap_ = new ShiftTapMonitor(GlobalInputMonitor::shared(), MainQueue::shared(), this);
    selectionActions_ = new SelectionActions(
        {reader, *selection_, AppSettings::shared(), FrontApplication::shared(),
            MainQueue::shared(), QCoreApplication::applicationPid(), [] { return QCursor::pos(); }},
        this);
    probes_ = new AccessibilityProbes(
        {AccessibleTree::shared(), FrontApplication::shared(), PointerSynth::shared(),
            MainQueue::shared(), [] { return QCursor::pos(); }, [this] { handleShiftTap(); }},
        this);
    addDebugCommands();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Before anything else can write the clipboard; what is on it now is never recorded.
    ClipboardMonitor::shared().start();
    OCR::shared().warmUpIfNeeded();
    translate_ = new TranslateController(this);
    notch_ = new NotchController(this);
    notch_->onOpenSettings = [this] { showSettingsWindow(); };
    connectTranslateController();
    // An empty translate-selection opens the notch on its translate tab.
    selectionActions_->openTranslateTab
        = [this] { notch_->expand(NotchTab::translate, true, true); };
    QPointer<AppDelegate> weakSelf(this);
    shiftTap_->onTap = [weakSelf] {
        if (weakSelf)
            weakSelf->handleShiftTap();
    };
    // Started whatever the permission: the trust watch restarts them once it arrives.
    selection_->start();
    shiftTap_->start();
    startAccessibilityWatch();
    registerHotKeys();
    setupStatusItem();

    // The handler is in place before the first poll can read a line.
    QPointer<AppDelegate> weak(this);
    setDebugCommandHandler([weak](const QString& line) {
        if (weak)
            weak->handleDebugCommand(line);
    });
    startDebugCommandPolling();

    // Last, so that the tray icon and the hot keys are there by the time it shows.
    showOnboardingUnlessReady();
}

void AppDelegate::showOnboardingUnlessReady()
{
    // The switch's first answer comes from the bus a moment after start-up.
    if (shell_.settings.onboarded() && !shell_.accessibility.isKnown()) {
        connect(&shell_.accessibility, &Accessibility::trustChanged, this,
            &AppDelegate::showOnboardingUnlessReady, Qt::SingleShotConnection);
        return;
    }
    if (!shell_.settings.onboarded() || !shell_.accessibility.isTrusted())
        showOnboardingWindow();
}

void AppDelegate::handleDebugCommand(const QString& line)
{
    debugCommands_.handle(line);
}

void AppDelegate::translateSelection()
{
    selectionActions_->translateSelection();
}

void AppDelegate::handleShiftTap()
{
    selectionActions_->handleShiftTap();
}

AppDelegate::~AppDelegate()
{
    // Top-level windows have no parent to take them along.
    delete settingsWindow_;
    delete onboardingWindow_;
}

void AppDelegate::startAccessibilityWatch()
{
    // Monitors started without the permission see nothing until they start again.
    trustWatch_ = new TrustWatch(
        shell_.accessibility,
        [this] {
            selection_->start();
            shiftTap_->start();
        },
        this);
    trustWatch_->start();
}

void AppDelegate::registerHotKeys()
{
    if (!hotKeyRegistry_) {
        hotKeyRegistry_ = new HotKeyRegistry(shell_.shortcuts, shell_.hotKeys, this);
        // Actions without a handler here (capture, recording, meetings) keep no hot key.
        hotKeyRegistry_->setHandler(
            ShortcutAction::translateSelection, [this] { translateSelection(); });
        hotKeyRegistry_->setHandler(
            ShortcutAction::clipboard, [this] { notch_->toggle(NotchTab::clipboard); });
        hotKeyRegistry_->setHandler(ShortcutAction::quickTranslate,
            [this] { notch_->expand(NotchTab::translate, true, true); });
    }
    hotKeyRegistry_->registerHotKeys();
}

void AppDelegate::setupStatusItem()
{
    statusItem_ = new StatusItem({shell_.settings, shell_.shortcuts, shell_.accessibility,
                                     RecordingStatus::shared(), MeetingStatus::shared()},
        this);
    // The capture, recording and meeting items stay disabled until those exist.
    StatusItem::Actions& actions = statusItem_->actions;
    actions.translateSelection = [this] { translateSelection(); };
    actions.openClipboard = [this] { notch_->expand(NotchTab::clipboard, true, true); };
    actions.openTranslateTab = [this] { notch_->expand(NotchTab::translate, true, true); };
    actions.openNotes = [this] { notch_->expand(NotchTab::notes, true, true); };
    actions.showOnboarding = [this] { showOnboardingWindow(); };
    actions.showSettings = [this] { showSettingsWindow(); };
    actions.quit = [] { QCoreApplication::quit(); };
    statusItem_->setupStatusItem();
}

void AppDelegate::showSettingsWindow()
{
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsView({shell_.settings, shell_.shortcuts, shell_.hotKeys,
            shell_.accessibility, shell_.autostart, ClipboardStore::shared(),
            DesktopEntries::shared(), AppLanguage::current(),
            // Any X11 client may read the screen.
            [] { return QGuiApplication::platformName() == QLatin1String("xcb"); },
            [] { relaunchApp(); }, [] { QCoreApplication::quit(); }});
        centreOnScreen(settingsWindow_);
    }
    bringForward(settingsWindow_);
}

void AppDelegate::showOnboardingWindow()
{
    if (!onboardingWindow_) {
        QPointer<AppDelegate> weak(this);
        onboardingWindow_ = new OnboardingView(shell_.accessibility, [weak] {
            if (weak)
                weak->finishOnboarding();
        });
        centreOnScreen(onboardingWindow_);
    }
    bringForward(onboardingWindow_);
}

SettingsView* AppDelegate::settingsWindow() const
{
    return settingsWindow_;
}

OnboardingView* AppDelegate::onboardingWindow() const
{
    return onboardingWindow_;
}

void AppDelegate::finishOnboarding()
{
    shell_.settings.setOnboarded(true);
    if (onboardingWindow_)
        onboardingWindow_->close();
    if (notch_)
        notch_->expand(NotchTab::clipboard, false, false);
}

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
    debugCommands_.add(
        QStringLiteral("shortcutspreview"), [this](const QString&) { showShortcutsPreview(); });
    debugCommands_.add(
        QStringLiteral("settings"), [this](const QString&) { showSettingsWindow(); });
    debugCommands_.add(
        QStringLiteral("onboarding"), [this](const QString&) { showOnboardingWindow(); });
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
    addSelectionCommands();
    addTranslateCommands();
}

void AppDelegate::addSelectionCommands()
{
    SelectionActions* actions = selectionActions_;
    debugCommands_.add(
        QStringLiteral("selection"), [this](const QString&) { translateSelection(); });
    debugCommands_.add(QStringLiteral("shift"), [this](const QString&) { handleShiftTap(); });
    debugCommands_.add(QStringLiteral("readsel"), [actions](const QString&) {
        QPointer<SelectionActions> weak(actions);
        SelectionReader::shared().readSelectedText(
            true, false, QCursor::pos(), [weak](const std::optional<QString>& text) {
                if (weak)
                    weak->finishDebugReadSelection(text);
            });
    });
    debugCommands_.add(QStringLiteral("copyonly"), [actions](const QString&) {
        QPointer<SelectionActions> weak(actions);
        SelectionReader::shared().copyAndReadSelection([weak](const std::optional<QString>& text) {
            debugLog(QStringLiteral("copyonly -> '%1'")
                         .arg(text ? TextCharacters::first(*text, 40) : QStringLiteral("<nil>")));
            if (weak && text && weak->showPopup)
                weak->showPopup(*text, QCursor::pos());
        });
    });
    debugCommands_.add(QStringLiteral("hint"), [actions](const QString&) {
        if (actions->showPermissionHint)
            actions->showPermissionHint(QCursor::pos());
    });
    AccessibilityProbes* probes = probes_;
    debugCommands_.add(
        QStringLiteral("axcompose"), [probes](const QString& text) { probes->axcompose(text); });
    debugCommands_.add(
        QStringLiteral("axrestore"), [probes](const QString&) { probes->axrestore(); });
    debugCommands_.add(
        QStringLiteral("wintitle"), [probes](const QString&) { probes->wintitle(); });
    debugCommands_.add(
        QStringLiteral("axselectstatic"), [probes](const QString&) { probes->axselectstatic(); });
    debugCommands_.add(
        QStringLiteral("dragselect"), [probes](const QString& id) { probes->dragselect(id); });
    debugCommands_.add(
        QStringLiteral("selftest"), [probes](const QString& n) { probes->selftest(n); });
}

void AppDelegate::connectTranslateController()
{
    translate_->onOpenInNotch = [this](const QString& text) { notch_->showTranslate(text); };
    QPointer<TranslateController> translate(translate_);
    selection_->onSelection = [translate](const QString& text, QPoint at) {
        if (translate)
            translate->handleSelection(text, at);
    };
    selection_->onMouseDown = [translate](QPoint at) {
        if (translate)
            translate->mouseDown(at);
    };
    selection_->onNeedsPermission = [translate](QPoint at) {
        if (translate)
            translate->showPermissionHint(at);
    };
    selectionActions_->showPopup = [translate](const QString& text, QPoint at) {
        if (translate)
            translate->show(text, at);
    };
    selectionActions_->openPendingBubble
        = [translate] { return translate && translate->openPendingBubble(); };
    selectionActions_->showPermissionHint = [translate](QPoint at) {
        if (translate)
            translate->showPermissionHint(at);
    };
    // The text result window's translate button continues in the notch.
    QPointer<NotchController> notch(notch_);
    textResultTranslateHook() = [notch](const QString& text) {
        if (notch)
            notch->showTranslate(text);
    };
}

void AppDelegate::addTranslateCommands()
{
    // The popup for the argument, 150 left of and 200 above the centre of the notch's
    // screen.
    debugCommands_.add(QStringLiteral("popup"), [this](const QString& text) {
        QScreen* screen = notch_ ? notch_->preferredScreen() : nullptr;
        if (!translate_ || !screen)
            return;
        const QPoint centre = QRectF(screen->geometry()).center().toPoint();
        translate_->show(text, centre - QPoint(150, 200));
    });
}

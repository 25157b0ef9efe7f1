#include "app/AppDelegate.h"

#include "app/AccessibilityProbes.h"
#include "app/AppServices.h"
#include "app/DebugCommandChannel.h"
#include "app/DebugCommands.h"
#include "app/HotKeyRegistry.h"
#include "app/OnboardingView.h"
#include "app/QuitPlan.h"
#include "app/SelectionActions.h"
#include "app/SettingsView.h"
#include "app/ShortcutRecorder.h"
#include "app/StatusItem.h"
#include "app/TrustWatch.h"
#include "capture/CaptureBar.h"
#include "capture/CaptureCoordinator.h"
#include "capture/CaptureDebug.h"
#include "capture/CaptureFiles.h"
#include "capture/CaptureTab.h"
#include "capture/RecordingPill.h"
#include "capture/RecordingState.h"
#include "clipboard/ClipboardDebug.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/OCR.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/AtomicFile.h"
#include "core/BackgroundJob.h"
#include "core/DebugLog.h"
#include "core/MainQueue.h"
#include "core/MeetingStatus.h"
#include "core/RecordingStatus.h"
#include "core/Shortcuts.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "imageeditor/EditorDebug.h"
#include "media/FFmpegLog.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/library/MeetingTextExport.h"
#include "meeting/ui/LiveMeetingView.h"
#include "meeting/ui/MeetingCommands.h"
#include "meeting/ui/MeetingPill.h"
#include "meeting/ui/MeetingReviewView.h"
#include "meeting/ui/MeetingSetupView.h"
#include "meeting/ui/MeetingUI.h"
#include "meeting/ui/NotchMeetingTab.h"
#include "meeting/ui/RecorderControl.h"
#include "notch/NotchController.h"
#include "notch/NotchDebug.h"
#include "notch/NotchModel.h"
#include "notch/NotchRootView.h"
#include "notch/TranslateTab.h"
#include "platform/Accessibility.h"
#include "platform/AudioCapture.h"
#include "platform/Autostart.h"
#include "platform/DesktopEntries.h"
#include "platform/FrontApplication.h"
#include "platform/GlobalHotKeys.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/PointerSynth.h"
#include "platform/Workspace.h"
#include "platform/lazy/LazyLibrary.h"
#include "translate/SelectionMonitor.h"
#include "translate/SelectionReader.h"
#include "translate/ShiftTapMonitor.h"
#include "translate/TextResultView.h"
#include "translate/TranslateController.h"
#include "translate/TranslateDebug.h"
#include "ui/FileDialogs.h"
#include "ui/FloatingPanel.h"
#include "video/ScreenRecorder.h"
#include "videoeditor/VideoDebugHooks.h"
#include "videoeditor/VideoEditorWindowController.h"

#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace
{

constexpr int kWarmUpDelayMs = 10'000;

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

// A view that reads sound or movies as it is made: made at once when the libraries that
// read them are open, else in an empty page that it fills once a worker has opened them,
// so that the GUI thread never waits for the loader.
QWidget* afterLibraries(const std::function<QWidget*()>& make)
{
    if (lazy::warm())
        return make();
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    lazy::whenWarm(host, [layout, make] { layout->addWidget(make()); });
    return host;
}

} // namespace

AppDelegate::AppDelegate(AppServices& services, QObject* parent)
    : AppDelegate(services,
        {services.accessibility, services.settings, services.shortcuts, services.globalHotKeys,
            services.autostart},
        parent)
{
}

AppDelegate::AppDelegate(AppServices& services, Services shell, QObject* parent)
    : QObject(parent)
    , services_(services)
    , shell_(shell)
{
    SelectionReader& reader = services_.selectionReader;
    selection_ = new SelectionMonitor(
        {services_.globalInputMonitor, reader, services_.settings, services_.accessibility,
            services_.frontApplication, services_.mainQueue},
        this);
    shiftTap_ = new ShiftTapMonitor(services_.globalInputMonitor, services_.mainQueue, this);
    selectionActions_ = new SelectionActions(
        {*this, reader, *selection_, services_.settings, services_.frontApplication,
            services_.mainQueue, QCoreApplication::applicationPid(), [] { return QCursor::pos(); }},
        this);
    probes_ = new AccessibilityProbes(
        {services_.accessibleTree, services_.frontApplication, services_.pointerSynth,
            services_.mainQueue, [] { return QCursor::pos(); }, [this] { handleShiftTap(); }},
        this);
    meetingControl_ = new RecorderControl(services_.meetingRecorder, services_.meetingPrefs, this);
    meetingUi_ = new MeetingUI(
        *meetingControl_, services_.settings.database(), services_.panelWindowHints, this);
    meetingUi_->setPages({[this] {
                              return new MeetingSetupView(MeetingSetupView::systemServices(
                                  &MicCapture::inputAvailable,
                                  [this](const QUuid& meeting) {
                                      meetingUi_->show(MeetingUI::Mode::review(meeting));
                                  },
                                  [this] { meetingUi_->startMeeting(); }));
                          },
        [this](const QUuid& meeting) {
            return afterLibraries([this, meeting] {
                MeetingReviewView::Hooks hooks;
                hooks.showSetup = [this] { meetingUi_->setMode(MeetingUI::Mode::setup()); };
                hooks.summarizer = &services_.meetingSummarizer;
                hooks.saveToNotes = [this](const Meeting& m) {
                    MeetingTextExport::saveToNotes(m, services_.notesStore);
                };
                return new MeetingReviewView(meeting, services_.meetingStore, std::move(hooks));
            });
        },
        [this](const QUuid& meeting) { return services_.meetingStore.liveMeeting() == meeting; },
        [this] {
            LiveMeetingView::Hooks hooks;
            hooks.stop = [this] { meetingUi_->stopMeeting(); };
            hooks.targetLanguage = [this] { return shell_.settings.targetLang(); };
            return new LiveMeetingView(services_.meetingRecorder, services_.meetingPrefs,
                shell_.shortcuts, std::move(hooks));
        }});
    addDebugCommands();
    debugChannel_ = new DebugCommandChannel(shell_.settings, this);
    connect(
        debugChannel_, &DebugCommandChannel::lineReceived, this, &AppDelegate::handleDebugCommand);
}

void AppDelegate::applicationDidFinishLaunching(Launch launch)
{
    // Before anything else can write the clipboard; what is on it now is never recorded.
    services_.clipboardMonitor.start();
    // Decoding a long history keeps a worker busy for a tenth of a second or more: beside
    // the services being made it held the tray icon up, which has docked by now. Copies
    // made until it is in go on top of it.
    services_.clipboardStore.startLoading();
    // Text recognition's first run after an update loads its models for a few seconds of
    // CPU: done once start-up is long over, in a child at the lowest priority, so that it
    // never delays the tray icon, the hot keys or the first minute's work.
    // After the libraries below are open: starting its child while they were being opened
    // held the GUI thread up for a tenth of a second.
    QTimer::singleShot(kWarmUpDelayMs, this,
        [this] { lazy::whenWarm(this, [this] { services_.ocr.warmUpIfNeeded(); }); });
    // The libraries that a click may call first on the GUI thread (a movie probed, a
    // player made) are opened then as well, on a thread of their own: opening one with
    // everything it needs takes up to seconds on a busy machine, which no click should
    // wait for. At the normal priority: the loader holds its lock while it opens, and the
    // GUI thread waits for that lock whenever it starts a thread, so a warm-up starved by
    // a lower priority would hold the GUI up all the longer.
    QTimer::singleShot(kWarmUpDelayMs, this, [] { lazy::startWarmUp(); });
    // FFmpeg's own messages go to the program's log from then on; a file written earlier
    // routes them itself.
    QTimer::singleShot(kWarmUpDelayMs, this,
        [this] { lazy::whenWarm(this, [] { FFmpegLog::routeToProgramLog(); }); });
    // What the user reaches first: the icon docks and the keys answer while the rest is
    // made. Until then the actions that need the notch do nothing.
    registerHotKeys();
    setupStatusItem();
    if (launch == Launch::trayFirst)
        QTimer::singleShot(0, this, &AppDelegate::finishLaunching);
    else
        finishLaunching();
}

void AppDelegate::finishLaunching()
{
    translate_ = new TranslateController(this);
    notch_ = new NotchController(this);
    // The notch's own tabs are the clipboard, pinned and notes; the others come from
    // their tools, and a tool that is not there yet keeps the notch's placeholder.
    translateTab_ = new TranslateTab(*notch_->model().translateVM(), services_.pasteboard);
    notch_->registerTab(NotchTab::translate, translateTab_);
    connect(notch_, &NotchController::settingsRequested, this, &AppDelegate::showSettingsWindow);
    // The recording pill's stop button; the notch with its pill is kept out of recordings.
    connect(&notch_->model(), &NotchModel::stopRecordingRequested, &services_.capture,
        &CaptureCoordinator::stopRecording);
    if (QWidget* panel = notch_->panel())
        services_.screenRecorder.setHiddenWindows({quint32(panel->winId())});
    connectTranslateController();
    connect(&services_.capture, &CaptureCoordinator::textWindowOpened, this,
        [this](TextResultView* view) {
            if (notch_)
                connect(view, &TextResultView::translateRequested, notch_,
                    &NotchController::showTranslate);
        });
    setUpCaptureViews();
    setUpMeetingViews();
    connect(shiftTap_, &ShiftTapMonitor::tapped, this, &AppDelegate::handleShiftTap);
    // Started whatever the permission: the trust watch restarts them once it arrives.
    selection_->start();
    shiftTap_->start();
    startAccessibilityWatch();

    // Connected since the delegate was made, so the first poll already has its receiver.
    debugChannel_->start();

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

void AppDelegate::showPopup(const QString& text, QPoint at)
{
    // The user has just asked for it (hot key, tray, Shift tap): Esc should close it.
    if (translate_)
        translate_->show(text, at, TranslateController::Keyboard::take);
}

bool AppDelegate::openPendingBubble()
{
    return translate_ && translate_->openPendingBubble();
}

void AppDelegate::openTranslateTab()
{
    // Quick translate, and an empty translate-selection: the notch on its translate tab,
    // ready for a new text to be typed over the last one.
    if (notch_)
        notch_->expand(NotchTab::translate, true, true);
    if (translateTab_)
        translateTab_->readyForTyping();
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
    // The loader finishes what it opens.
    lazy::finishWarmUp();
    // Top-level windows have no parent to take them along.
    delete settingsWindow_;
    delete onboardingWindow_;
}

void AppDelegate::startAccessibilityWatch()
{
    // Monitors started without the permission see nothing until they start again.
    trustWatch_ = new TrustWatch(shell_.accessibility, this);
    connect(trustWatch_, &TrustWatch::granted, this, [this] {
        selection_->start();
        shiftTap_->start();
    });
    trustWatch_->start();
}

void AppDelegate::registerHotKeys()
{
    if (!hotKeyRegistry_) {
        hotKeyRegistry_ = new HotKeyRegistry(shell_.shortcuts, shell_.hotKeys, this);
        hotKeyRegistry_->setHandler(
            ShortcutAction::meeting, [this] { meetingEntry().toggleMeeting(); });
        hotKeyRegistry_->setHandler(
            ShortcutAction::translateSelection, [this] { translateSelection(); });
        hotKeyRegistry_->setHandler(ShortcutAction::clipboard, [this] {
            if (notch_)
                notch_->toggle(NotchTab::clipboard);
        });
        hotKeyRegistry_->setHandler(ShortcutAction::quickTranslate, [this] { openTranslateTab(); });
        hotKeyRegistry_->setHandler(ShortcutAction::captureArea, [this] { captureArea(); });
        hotKeyRegistry_->setHandler(
            ShortcutAction::captureFull, [this] { services_.capture.captureFullScreen(); });
        hotKeyRegistry_->setHandler(ShortcutAction::captureText, [this] { captureText(); });
        hotKeyRegistry_->setHandler(ShortcutAction::captureBar, [this] {
            if (captureBar_)
                captureBar_->toggle();
        });
        hotKeyRegistry_->setHandler(
            ShortcutAction::record, [this] { services_.capture.toggleRecording(true); });
    }
    hotKeyRegistry_->registerHotKeys();
}

void AppDelegate::setupStatusItem()
{
    StatusItem::Actions actions;
    actions.meetingStartStop = [this] { meetingEntry().toggleMeeting(); };
    actions.meetingPanel = [this] { meetingUi_->show(); };
    actions.translateSelection = [this] { translateSelection(); };
    actions.openClipboard = [this] {
        if (notch_)
            notch_->expand(NotchTab::clipboard, true, true);
    };
    actions.openTranslateTab = [this] { openTranslateTab(); };
    actions.openNotes = [this] {
        if (notch_)
            notch_->expand(NotchTab::notes, true, true);
    };
    actions.showCaptureBar = [this] {
        if (captureBar_)
            captureBar_->show();
    };
    actions.capArea = [this] { captureArea(); };
    actions.capFull = [this] { services_.capture.captureFullScreen(); };
    actions.capText = [this] { captureText(); };
    actions.recArea = [this] { services_.capture.toggleRecording(true); };
    actions.recFull = [this] { services_.capture.toggleRecording(false); };
    actions.openImageForEditing = [this] { openImageForEditing(); };
    actions.showOnboarding = [this] { showOnboardingWindow(); };
    actions.showSettings = [this] { showSettingsWindow(); };
    actions.quit = [] { QuitPlan::requestQuit(); };
    statusItem_ = new StatusItem({shell_.settings, shell_.shortcuts, shell_.accessibility,
                                     services_.recordingStatus, services_.meetingStatus},
        std::move(actions), this);
    statusItem_->setupStatusItem(std::move(shownIcon_));
}

void AppDelegate::adoptTrayIcon(std::unique_ptr<QSystemTrayIcon> icon)
{
    shownIcon_ = std::move(icon);
}

void AppDelegate::showSettingsWindow()
{
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsView({shell_.settings, shell_.shortcuts, shell_.hotKeys,
            shell_.accessibility, shell_.autostart, services_.clipboardStore,
            services_.desktopEntries, AppLanguage::current(),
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
        onboardingWindow_ = new OnboardingView(shell_.accessibility);
        connect(onboardingWindow_, &OnboardingView::finished, this, &AppDelegate::finishOnboarding);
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
    // The shell's own commands; every subsystem adds the ones that drive it.
    debugCommands_.add(
        QStringLiteral("shortcutspreview"), [this](const QString&) { showShortcutsPreview(); });
    debugCommands_.add(
        QStringLiteral("settings"), [this](const QString&) { showSettingsWindow(); });
    debugCommands_.add(
        QStringLiteral("onboarding"), [this](const QString&) { showOnboardingWindow(); });
    debugCommands_.add(QStringLiteral("snapshot"), [](const QString& folder) {
        // An empty path would drop the dump wherever the process happens to be.
        if (!folder.isEmpty())
            dumpWindows(folder);
    });
    // The notch and the popup are made once launching finishes; until then their commands
    // do nothing.
    const auto notch = [this] { return notch_; };
    const auto popup = [this] { return translate_; };
    TranslateDebug::addCommands(debugCommands_,
        {services_.selectionReader, services_.ocr, popup,
            [this] { return notch_ ? notch_->preferredScreen() : nullptr; },
            [this](const QString& text) { showRecognisedText(text); }, this});
    NotchDebug::addCommands(debugCommands_, notch, popup);
    ClipboardDebug::addCommands(debugCommands_, services_.clipboardStore);
    selectionActions_->addCommands(debugCommands_);
    probes_->addCommands(debugCommands_);
    CaptureDebug::addCommands(
        debugCommands_, services_.capture,
        [this] {
            if (captureBar_)
                captureBar_->show();
        },
        this);
    EditorDebug::addCommands(debugCommands_, services_.editors);
    VideoDebugHooks::addCommands(debugCommands_, services_.videoEditors);
    addMeetingCommands(debugCommands_, this, meetingEntry(), services_.meetingStore,
        [this] { return notch_ && notch_->model().meeting(); });
}

MeetingEntry AppDelegate::meetingEntry()
{
    return {services_.meetingRecorder, services_.meetingPrefs, meetingUi_};
}

void AppDelegate::captureArea()
{
    if (!services_.capture.passPermissionGate())
        return;
    services_.capture.captureArea(QuickAction::none);
}

void AppDelegate::captureText()
{
    if (!services_.capture.passPermissionGate())
        return;
    services_.capture.captureText();
}

void AppDelegate::openImageForEditing()
{
    const QString path = FileDialogs::openFile(
        nullptr, QString(), picturesFolder(), CaptureCoordinator::imageFilter());
    if (!path.isEmpty())
        services_.capture.openImage(path);
}

void AppDelegate::openImageOrVideo()
{
    const QString path = FileDialogs::openFile(
        nullptr, QString(), picturesFolder(), CaptureCoordinator::imageOrVideoFilter());
    if (!path.isEmpty())
        services_.capture.openImageOrVideo(path);
}

void AppDelegate::setUpCaptureViews()
{
    // The capture views see the screen recorder through it, and drive it through the
    // coordinator's recording flows.
    recordingState_ = new RecordingState(this);
    recordingState_->setRecording(services_.recordingStatus.isRecording());
    connect(&services_.recordingStatus, &RecordingStatus::isRecordingChanged, recordingState_,
        &RecordingState::setRecording);
    recordingState_->setElapsed(services_.screenRecorder.elapsedSeconds());
    connect(&services_.screenRecorder, &ScreenRecorder::elapsedSecondsChanged, recordingState_,
        [state = recordingState_](int seconds) { state->setElapsed(seconds); });
    recordingState_->setToggle([this](bool area) { services_.capture.toggleRecording(area); });
    recordingState_->setStop([this] { services_.capture.stopRecording(); });

    const CaptureActions actions = CaptureActions::forCoordinator(
        services_.capture, *recordingState_, [this] { openImageOrVideo(); });
    captureBar_
        = new CaptureBar({actions, shell_.shortcuts, *recordingState_, services_.mainQueue}, this);
    Workspace& workspace = services_.workspace;
    notch_->registerTab(NotchTab::capture,
        new CaptureTab({[this] { notch_->collapse(); }, services_.capture, shell_.shortcuts,
            *recordingState_, services_.mainQueue, workspace, services_.pasteboard, actions,
            [this] {
                if (captureBar_)
                    captureBar_->show();
            },
            services_.videoEditors.opener(), picturesFolder}));
    auto* pill = new RecordingPill(*recordingState_);
    pill->setNotchSize(notch_->model().notchSize());
    connect(&notch_->model(), &NotchModel::notchSizeChanged, pill, &RecordingPill::setNotchSize);
    notch_->rootView()->setRecordingPill(pill);
}

void AppDelegate::setUpMeetingViews()
{
    notch_->registerTab(NotchTab::meeting,
        new NotchMeetingTab({services_.meetingRecorder, services_.meetingStore, *meetingUi_,
            shell_.shortcuts, [this] { notch_->collapse(); }}));
    auto* pill = new MeetingPill(services_.meetingRecorder, *meetingUi_, shell_.shortcuts);
    pill->setNotchSize(notch_->model().notchSize());
    connect(&notch_->model(), &NotchModel::notchSizeChanged, pill, &MeetingPill::setNotchSize);
    notch_->rootView()->setMeetingPill(pill);
}

void AppDelegate::connectTranslateController()
{
    connect(translate_, &TranslateController::openInNotchRequested, notch_,
        &NotchController::showTranslate);
    connect(
        selection_, &SelectionMonitor::selected, translate_, &TranslateController::handleSelection);
    connect(
        selection_, &SelectionMonitor::mouseWentDown, translate_, &TranslateController::mouseDown);
    connect(selection_, &SelectionMonitor::permissionNeeded, translate_,
        &TranslateController::showPermissionHint);
}

void AppDelegate::showRecognisedText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    services_.pasteboard.write(data);
    TextResultView* view = showTextResult(text, services_.pasteboard);
    if (notch_)
        connect(view, &TextResultView::translateRequested, notch_, &NotchController::showTranslate);
}

#pragma once

#include "app/SelectionActions.h"
#include "core/DebugInterpreter.h"
#include "meeting/ui/MeetingCommands.h"

#include <QObject>
#include <QPointer>
#include <memory>

class Accessibility;
class AccessibilityProbes;
class AppServices;
class AppSettings;
class CaptureBar;
class Autostart;
class DebugCommandChannel;
class GlobalHotKeys;
class HotKeyRegistry;
class MeetingUI;
class RecorderControl;
class OnboardingView;
class SettingsView;
class Shortcuts;
class StatusItem;
class TrustWatch;
class TranslateController;
class TranslateTab;
class NotchController;
class QSystemTrayIcon;
class QWidget;
class RecordingState;
class SelectionMonitor;
class ShiftTapMonitor;

// Builds and wires the program's long-lived pieces once the event loop runs, and answers
// the debug command channel. One instance lives as long as the process. It is where the
// selection actions send their text: the popup and the notch, once start-up made them.
class AppDelegate : public QObject, private SelectionActions::Target
{
    Q_OBJECT

public:
    // What the shell's own parts (trust watch, hot keys, tray menu, settings and
    // onboarding windows) talk to; tests pass fakes.
    struct Services {
        Accessibility& accessibility;
        AppSettings& settings;
        Shortcuts& shortcuts;
        GlobalHotKeys& hotKeys;
        Autostart& autostart;
    };

    // Everything comes from `services`, which outlives the delegate.
    explicit AppDelegate(AppServices& services, QObject* parent = nullptr);
    // The shell's own parts talk to `shell` instead.
    AppDelegate(AppServices& services, Services shell, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence; runApplication() calls it once the event loop is running,
    // with `trayFirst`: the tray icon and the hot keys are set up first, and the windows
    // behind them (the notch and its tabs, the popups) on the next turn of the event
    // loop, once the icon's dock request and the key grabs have gone out. With `allNow`
    // everything is set up before it returns.
    enum class Launch { allNow, trayFirst };
    void applicationDidFinishLaunching(Launch launch = Launch::allNow);
    // An icon already in the tray (StatusItem::showIcon()), made before the services:
    // start-up gives it the menu instead of making another.
    void adoptTrayIcon(std::unique_ptr<QSystemTrayIcon> icon);

    // One line of the debug command file.
    void handleDebugCommand(const QString& line);
    // Made with the delegate and connected to handleDebugCommand(); start-up starts it.
    DebugCommandChannel* debugChannel() const { return debugChannel_; }

    // A window with one shortcut recorder per action; every call opens a new one.
    QWidget* showShortcutsPreview();

    // The mouse-selection and lone-Shift monitors: made with the delegate, idle until
    // started.
    SelectionMonitor* selection() const { return selection_; }
    ShiftTapMonitor* shiftTap() const { return shiftTap_; }
    // The translate-selection command and the Shift-tap action.
    SelectionActions* selectionActions() const { return selectionActions_; }
    void translateSelection();
    void handleShiftTap();

    // Made on first use, then kept: showing again brings the same window forward.
    void showSettingsWindow();
    void showOnboardingWindow();
    // The onboarding's finish button: remembered, the window closed, the notch opened on
    // the clipboard without taking the focus.
    void finishOnboarding();
    SettingsView* settingsWindow() const;
    OnboardingView* onboardingWindow() const;
    NotchController* notch() const { return notch_; }
    // The translation bubble and popup, made at start-up.
    TranslateController* translate() const { return translate_; }
    // Made at start-up.
    StatusItem* statusItem() const { return statusItem_; }
    HotKeyRegistry* hotKeys() const { return hotKeyRegistry_; }
    TrustWatch* trustWatch() const { return trustWatch_; }
    // The capture bar and what the capture views know of the recorder, made at start-up.
    CaptureBar* captureBar() const { return captureBar_; }
    RecordingState* recordingState() const { return recordingState_; }
    // The meeting window's state and entry points: start, toggle, stop and show.
    MeetingUI& meetingUI() const { return *meetingUi_; }

private:
    void showPopup(const QString& text, QPoint at) override;
    bool openPendingBubble() override;
    void openTranslateTab() override;

    void addDebugCommands();
    // The capture hot keys and tray items; the area and text captures pass the screen
    // permission here, the full-screen capture passes it itself.
    void captureArea();
    void captureText();
    // The ways into a meeting, for the hot key, the tray menu and the debug commands.
    MeetingEntry meetingEntry();
    // The tray's item: pictures only.
    void openImageForEditing();
    // The capture bar's open tile and the capture tab's link: a picture or a movie, each
    // into its editor.
    void openImageOrVideo();
    // The capture bar, the notch's capture tab and its recording pill.
    void setUpCaptureViews();
    // The notch's meeting tab and the meeting pill beside the notch.
    void setUpMeetingViews();
    // Recognised text: put on the clipboard and shown in the text window.
    void showRecognisedText(const QString& text);
    // Routes selections and mouse-downs to the translation popup, and the popup's text
    // to the notch.
    void connectTranslateController();

    DebugInterpreter debugCommands_;
    DebugCommandChannel* debugChannel_ = nullptr;
    // The notch panel, made at start-up.
    NotchController* notch_ = nullptr;
    TranslateController* translate_ = nullptr;
    QPointer<TranslateTab> translateTab_;
    SelectionMonitor* selection_ = nullptr;
    ShiftTapMonitor* shiftTap_ = nullptr;
    SelectionActions* selectionActions_ = nullptr;
    AccessibilityProbes* probes_ = nullptr;
    RecordingState* recordingState_ = nullptr;
    CaptureBar* captureBar_ = nullptr;
    RecorderControl* meetingControl_ = nullptr;
    MeetingUI* meetingUi_ = nullptr;

    // Everything start-up sets up after the tray icon and the hot keys.
    void finishLaunching();
    void startAccessibilityWatch();
    // Opens the onboarding window on a first start, or when accessibility is off.
    void showOnboardingUnlessReady();
    void registerHotKeys();
    void setupStatusItem();

    AppServices& services_;
    Services shell_;
    TrustWatch* trustWatch_ = nullptr;
    HotKeyRegistry* hotKeyRegistry_ = nullptr;
    StatusItem* statusItem_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> shownIcon_;
    QPointer<SettingsView> settingsWindow_;
    QPointer<OnboardingView> onboardingWindow_;
};

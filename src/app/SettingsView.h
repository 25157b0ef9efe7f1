#pragma once

#include "core/AppLanguage.h"

#include <QWidget>
#include <functional>
#include <optional>

class Accessibility;
class AppSettings;
class Autostart;
class ClipboardStore;
class DesktopEntries;
class GlobalHotKeys;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class Shortcuts;
class SymbolLabel;

// The settings window: the interface language, the two permissions, the preferences,
// the excluded applications, the global shortcuts and launch at login, in one scrolling
// form. There is no Save: every control writes its setting the moment it changes, and
// the permission rows follow the system once a second. Main thread only.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    struct Services {
        AppSettings& settings;
        Shortcuts& shortcuts;
        GlobalHotKeys& hotKeys;
        Accessibility& accessibility;
        Autostart& autostart;
        ClipboardStore& clips;
        DesktopEntries& applications;
        // The language this process shows; a new choice applies after a restart.
        AppLanguage runningLanguage;
        // Whether the screen may be read.
        std::function<bool()> canCapture;
        std::function<void()> relaunch;
        std::function<void()> quit;
    };

    static constexpr int kWidth = 520;
    static constexpr int kHeight = 640;
    // The window can shrink to this height and grow without limit.
    static constexpr int kMinHeight = 420;
    static constexpr int kHistoryStep = 50;
    static constexpr int kHistoryMin = 50;
    static constexpr int kHistoryMax = 2000;

    // Without a parent the view is a window of its own: titled, closable, of fixed size.
    explicit SettingsView(Services services, QWidget* parent = nullptr);

    // Asks for accessibility: on Linux that switches AT-SPI on for the session. The
    // onboarding window uses it too.
    static void openAccessibilitySettings(Accessibility& accessibility);

    // Re-reads the two permissions; the timer calls it.
    void refreshPermissions();
    bool trusted() const { return trusted_; }
    bool canCapture() const { return canCapture_; }
    bool launchAtLogin() const { return launchAtLogin_; }

private:
    struct PermissionRow {
        SymbolLabel* mark = nullptr;
        QLabel* title = nullptr;
        QPushButton* grant = nullptr;
    };

    QGroupBox* languageSection();
    QGroupBox* permissionSection(PermissionRow& row, const QString& explanation,
        const QString& grantLabel, std::function<void()> grant);
    QGroupBox* translationSection();
    QGroupBox* clipboardSection();
    QGroupBox* launchSection();
    QCheckBox* toggle(
        QVBoxLayout* rows, const QString& label, bool value, std::function<void(bool)> write);
    QComboBox* languagePicker(const QString& current, std::function<void(const QString&)> write);
    void chooseInterfaceLanguage(int index);
    void stepHistoryLimit(int delta);
    void showHistoryLimit(int limit);
    void applyLaunchAtLogin(bool on);
    // Writes the autostart entry on a worker, one change at a time.
    void changeAutostart(bool on);
    void showPermission(
        PermissionRow& row, bool granted, const char* grantedTitle, const char* missingTitle);

    Services s_;
    bool trusted_ = false;
    bool canCapture_ = false;
    bool launchAtLogin_ = false;
    // A change of the autostart entry is on its way; a later flip of the switch waits
    // for it, and only the newest one then runs.
    bool autostartChanging_ = false;
    std::optional<bool> autostartWanted_;
    AppLanguage uiLanguage_;

    QComboBox* interfaceLanguage_ = nullptr;
    QWidget* relaunchRow_ = nullptr;
    PermissionRow accessibilityRow_;
    PermissionRow captureRow_;
    QLabel* historyLabel_ = nullptr;
    QToolButton* historyDown_ = nullptr;
    QToolButton* historyUp_ = nullptr;
    QCheckBox* launchToggle_ = nullptr;
};

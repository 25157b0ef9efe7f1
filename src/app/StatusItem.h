#pragma once

#include "core/ShortcutAction.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class Accessibility;
class AppSettings;
class MeetingStatus;
class QAction;
class QMenu;
class QSystemTrayIcon;
class RecordingStatus;
class Shortcuts;

// The program's icon in the system tray and its menu, which is made afresh each time it
// opens, so that it always shows the current recording and meeting state, preferences,
// permission and shortcut texts. Main thread only.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    struct Services {
        AppSettings& settings;
        Shortcuts& shortcuts;
        Accessibility& accessibility;
        RecordingStatus& recordingStatus;
        MeetingStatus& meetingStatus;
    };

    // What the items do. An item whose action is not set is shown, but disabled: the
    // feature behind it is not available in this build.
    struct Actions {
        std::function<void()> translateSelection;
        std::function<void()> openClipboard;
        std::function<void()> openTranslateTab;
        std::function<void()> openNotes;
        std::function<void()> showCaptureBar;
        std::function<void()> capArea;
        std::function<void()> capFull;
        std::function<void()> capText;
        std::function<void()> recArea;
        std::function<void()> recFull;
        std::function<void()> openImageForEditing;
        std::function<void()> meetingStartStop;
        std::function<void()> meetingPanel;
        std::function<void()> showOnboarding;
        std::function<void()> showSettings;
        std::function<void()> quit;
    };

    StatusItem(Services services, Actions actions, QObject* parent = nullptr);
    ~StatusItem() override;

    const Actions& actions() const { return actions_; }

    // The icon in the tray, without a menu yet: shown before the rest of the program is
    // made, so that the tray embeds it meanwhile.
    static std::unique_ptr<QSystemTrayIcon> showIcon();
    // Puts the icon into the tray with its (still empty) menu: the one `shown` already,
    // or a new one. Once only.
    void setupStatusItem(std::unique_ptr<QSystemTrayIcon> shown = {});
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }
    // The one menu, kept for the life of the item; its entries are made on opening.
    QMenu* menu() const { return menu_.get(); }

    // Empties the menu and fills it from the state of this moment.
    void buildStatusMenu(QMenu* menu);

    // The icon's pictures as `render` draws them, kept in `cacheFile` under `key`: drawing
    // the symbol loads the fonts, which would hold the icon back from the tray at every
    // start, so a start finds them there when the key is the same and draws them (and
    // has a worker write the file) otherwise.
    static QList<QImage> cachedPictures(
        const QString& cacheFile, const QString& key, const std::function<QList<QImage>()>& render);

    // The user's combination for the action as people read it, or nothing (also while
    // another program holds it).
    QString shortcutText(ShortcutAction action) const;
    // A new item of `menu`. A one-character key text becomes the item's Ctrl shortcut;
    // a longer one is shown after the title and as its tooltip.
    QAction* menuItem(QMenu* menu, const QString& title, const std::function<void()>& action,
        const QString& keyText = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addTriggerModeMenu(QMenu* menu);
    void addTargetLanguageMenu(QMenu* menu);

    Services s_;
    Actions actions_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

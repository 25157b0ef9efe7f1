#pragma once

#include "core/MainQueue.h"
#include "translate/TranslatePlacement.h"
#include "translate/TranslatePopupView.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSizeF>
#include <functional>
#include <memory>

class AppSettings;
class FloatingPanel;
class QKeyEvent;
class WindowEventWatch;
class GlobalInputMonitor;
class PopupState;
class QPropertyAnimation;
class QAbstractAnimation;
class QEasingCurve;
class TranslateBubbleIcon;
class TranslateViewModel;

// Shows translations next to the user's selection in any program: the bubble, a small
// round button offered beside a fresh selection that opens the popup when clicked, and
// the popup, the card with the translation. Places both beside the point, keeps the
// popup at the size its content reports, closes it on clicks elsewhere unless it is
// pinned, and answers Esc and Ctrl+C while it has the keyboard. One instance lives as
// long as the process. Main thread only.
class TranslateController : public QObject
{
    Q_OBJECT

public:
    struct Services {
        AppSettings& settings;
        Speech& speech;
        TranslatePopupView::Services popup;
        // The screens, the primary one first.
        std::function<QList<ScreenArea>()> screens;
        // The desktop's keys, to tell whether the user typed on after a selection;
        // without it nobody ever does.
        GlobalInputMonitor* input = nullptr;

        static Services shared();
        // The desktop's screens as placement sees them, the primary one first.
        static QList<ScreenArea> desktopScreens();
    };

    // The bubble hides by itself this long after it shows, and this long after the mouse
    // leaves it.
    static constexpr int kBubbleLifetimeMs = 6000;
    static constexpr int kBubbleLeaveMs = 2500;
    static constexpr int kBubbleFadeMs = 120;
    static constexpr int kPopupFadeMs = 160;
    // Clicks this close outside the popup still count as inside.
    static constexpr int kOutsideSlop = 2;

    // Whether an opened popup takes the keyboard, so that Esc reaches it: yes when the
    // user has just asked for it (a gesture, a click on the bubble, a hot key), never when
    // it comes by itself while the user may be typing elsewhere.
    enum class Keyboard { leave, take };

    // With the process's shared services and a new view model.
    explicit TranslateController(QObject* parent = nullptr);
    // Takes `vm` over.
    TranslateController(Services services, TranslateViewModel* vm, QObject* parent = nullptr);
    ~TranslateController() override;

    TranslateViewModel& viewModel() const { return *vm_; }
    PopupState& popupState() const { return *popupState_; }
    FloatingPanel* bubblePanel() const { return iconPanel_.get(); }
    FloatingPanel* popupPanel() const { return popup_.get(); }
    TranslateBubbleIcon* bubbleView() const { return bubble_; }
    TranslatePopupView* popupView() const { return popupView_; }
    // Where the popup was last asked to appear, whether it went above that point, and
    // whether the user has dragged it since.
    QPoint anchor() const { return anchor_; }
    bool placeAbove() const { return placeAbove_; }
    bool userMoved() const { return userMoved_; }
    QString pendingText() const { return pendingText_; }
    bool keyMonitorInstalled() const { return keyMonitor_; }

    // A finished mouse selection: by the trigger mode, the bubble (icon), the popup
    // (instant) or nothing (hotkey).
    void handleSelection(const QString& text, QPoint at);
    // Opens the popup translating `text` beside `at`.
    void show(const QString& text, QPoint at, Keyboard keyboard = Keyboard::leave);
    // Opens the popup beside `at` with the accessibility card.
    void showPermissionHint(QPoint at);
    // Turns a showing bubble into its popup; false when no bubble with a text shows.
    bool openPendingBubble();
    // A mouse-down anywhere on the desktop; those on this program's own windows are
    // left alone.
    void mouseDown(QPoint at);
    // Hides the popup and silences speech.
    void close();

    // What the bubble and popup views call.
    void bubbleTapped();
    void bubbleHoverChanged(bool hovering);
    void resizePopup(const QSizeF& size);
    void popupDragged();

signals:
    // The popup's "Notch" button: the popup has closed and its text continues in the
    // notch's translate tab.
    void openInNotchRequested(const QString& text);

private:
    void makeBubblePanel();
    void makePopupPanel();
    void showBubble(const QString& text, QPoint at);
    void hideBubble(bool animated);
    void scheduleBubbleHide(int delayMs);
    void placePopup();
    void installKeyMonitor();
    // Esc and Ctrl+C while the popup has the keyboard: true when the key was used.
    bool handlePopupKey(const QKeyEvent* key);
    void removeKeyMonitor();
    void openInNotch();
    void updateBubbleShape();
    void stopAnimation(QPointer<QAbstractAnimation>& animation);
    QPropertyAnimation* fade(QWidget* window, qreal to, int ms, QEasingCurve curve);

    Services s_;
    TranslateViewModel* vm_;
    PopupState* popupState_;
    std::unique_ptr<FloatingPanel> iconPanel_;
    std::unique_ptr<FloatingPanel> popup_;
    TranslateBubbleIcon* bubble_ = nullptr;
    TranslatePopupView* popupView_ = nullptr;
    QPoint anchor_;
    bool placeAbove_ = false;
    WorkItem iconHideWork_;
    int iconGeneration_ = 0;
    QString pendingText_;
    bool keyMonitor_ = false;
    WindowEventWatch* popupKeys_ = nullptr;
    bool userMoved_ = false;
    QPointer<QAbstractAnimation> bubbleAnimation_;
    QPointer<QAbstractAnimation> popupAnimation_;
    // When the left mouse button last went down anywhere, and when a key was last typed in
    // another program (main queue time).
    qint64 lastPressAt_ = kDistantPast;
    qint64 lastTypedAt_ = kDistantPast;
};

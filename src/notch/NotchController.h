#pragma once

#include "ClipItem.h"
#include "NotchTab.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QSizeF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class CaptureCoordinator;
class ClipboardStore;
class FloatingPanel;
class MeetingRecorder;
class NotchModel;
class NotchRootView;
class PanelWindowHints;
class ScreenRecorder;

// Owns the notch panel: a borderless panel at the top centre of a screen, drawn as a
// black shape growing out of the top edge. Chooses the screen, sizes and places the
// panel for each state, expands, collapses and toggles it, shows toasts of messages
// and newly copied clips, and widens the collapsed notch for a recording or meeting
// pill. One instance lives as long as the process. Main thread only.
class NotchController : public QObject {
    Q_OBJECT

public:
    // What the controller watches and talks to.
    struct Services {
        AppSettings& settings;
        ClipboardStore& clips;
        ScreenRecorder& screenRecorder;
        MeetingRecorder& meetingRecorder;
        CaptureCoordinator& capture;
        PanelWindowHints& windowHints;
        // Where the mouse is, in global coordinates.
        std::function<QPoint()> mouseLocation;

        static Services shared();
    };

    static constexpr int kMessageToastMs = 3200;
    static constexpr int kClipToastMs = 2600;
    // A collapsed panel keeps its large window this long, while its shape shrinks.
    static constexpr int kCollapseResizeMs = 400;
    static constexpr int kHoverIntervalMs = 50;
    // A toast the mouse has left closes this much later.
    static constexpr int kToastLeaveMs = 1200;
    // Clips the program adds itself carry its name and never toast.
    static const QString kOwnAppName;

    // With the process's shared services and a new model.
    explicit NotchController(QObject* parent = nullptr);
    // Takes `model` over.
    NotchController(Services services, NotchModel* model, QObject* parent = nullptr);
    ~NotchController() override;

    NotchModel& model() const { return *model_; }
    FloatingPanel* panel() const { return panel_.get(); }
    NotchRootView* rootView() const { return root_; }
    QScreen* screen() const { return screen_; }
    // An expanded panel that is sticky stays open when the mouse leaves it.
    bool sticky() const { return sticky_; }
    // Whether a toast's automatic collapse is waiting.
    bool toastCollapsePending() const { return toastWork_.isActive(); }

    // Opens the panel on `tab` (nothing keeps the current one). Activating moves it to
    // the screen under the mouse and gives it the keyboard focus.
    void expand(std::optional<NotchTab> tab, bool sticky, bool activate);
    void collapse();
    // Collapses when expanded on `tab`, otherwise opens on it.
    void toggle(NotchTab tab);
    // Opens the translate tab; a non-empty text starts its translation.
    void showTranslate(const QString& text);
    // The screen the panel belongs on: no Linux screen has a notch, so the primary one.
    QScreen* preferredScreen() const;
    // Displays were added, removed or rearranged.
    void screensChanged();

    // A short message: a toast while collapsed, the flash line while expanded.
    void showToast(const QString& message);
    // A newly copied clip, when the setting allows and the panel is not open.
    void showClipToast(const ClipItem& clip);
    // Collapses a toast that is still showing after `delayMs`.
    void scheduleCollapse(int delayMs);
    void recordingChanged(bool isRecording);
    void meetingChanged(bool isActive);
    // One beat of the hover timer.
    void hoverTick();

    // Opens the settings window; installed at start-up.
    std::function<void()> onOpenSettings;

private:
    void installModelActions();
    void subscribe();
    void moveTo(QScreen* screen);
    QSizeF contentSize() const;
    void setPanelFrame(const QSizeF& content);
    void resizeIfCollapsed();
    void panelDidBecomeKey();
    void startHoverTimer();
    void showToastItem(int lifetimeMs);
    void updateCollapsedPanel();
    void watchScreen(QScreen* screen);

    Services services_;
    NotchModel* model_;
    std::unique_ptr<FloatingPanel> panel_;
    NotchRootView* root_ = nullptr;
    QPointer<QScreen> screen_;
    QTimer hoverTimer_;
    bool sticky_ = false;
    QTimer toastWork_;
    QTimer resizeWork_;
    std::optional<bool> lastMeeting_;
};

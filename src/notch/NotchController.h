#pragma once

#include "clipboard/ClipItem.h"
#include "core/DelayedWork.h"
#include "core/MainQueue.h"
#include "notch/NotchTab.h"
#include "platform/WindowFocus.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

class Accessibility;
class AppSettings;
class Notifier;
class ClipboardStore;
class ExpandedContent;
class FloatingPanel;
class FrontPaste;
class PrimarySelection;
class GlobalInputMonitor;
class KeySynth;
class MainQueue;
class MeetingStatus;
class NotchModel;
class NotchRootView;
class NotesStore;
class PanelWindowHints;
class Pasteboard;
class QKeyEvent;
class RecordingStatus;
class Workspace;
struct GlobalInputEvent;

// Owns the notch panel: a borderless panel at the top centre of a screen, drawn as a
// black shape growing out of the top edge. Chooses the screen, sizes and places the
// panel for each state, expands, collapses and toggles it, shows toasts of messages
// and newly copied clips, and widens the collapsed notch for a recording or meeting
// pill. Opens on hover, closes when the mouse leaves or a click lands elsewhere, gives
// the clipboard tabs their keys and pastes a chosen clip into the window the user was
// working in. One instance lives as long as the process. Main thread only.
class NotchController : public QObject
{
    Q_OBJECT

public:
    // What the controller watches and talks to.
    struct Services {
        AppSettings& settings;
        ClipboardStore& clips;
        NotesStore& notes;
        Pasteboard& pasteboard;
        RecordingStatus& recordingStatus;
        MeetingStatus& meetingStatus;
        Notifier& notifier;
        PanelWindowHints& windowHints;
        // The mouse's position and buttons, and clicks anywhere on the desktop.
        GlobalInputMonitor& input;
        KeySynth& keys;
        WindowFocus& focus;
        Accessibility& accessibility;
        Workspace& workspace;
        // The clock and the delays of the hover beat, the toasts and the collapse.
        MainQueue& queue;
        // Lent to a paste into a program that pastes from it.
        PrimarySelection& selection;

        static Services shared();
    };

    static constexpr int kMessageToastMs = 3200;
    static constexpr int kClipToastMs = 2600;
    // A collapsed panel keeps its large window this long, while its shape shrinks.
    static constexpr int kCollapseResizeMs = 400;
    static constexpr int kHoverIntervalMs = 50;
    // A toast the mouse has left closes this much later.
    static constexpr int kToastLeaveMs = 1200;
    // After opening, the mouse may be outside the panel this long before leaving counts.
    static constexpr int kOpenGraceMs = 300;
    // A panel that hover opened closes once the mouse has been away this long.
    static constexpr int kLeaveCollapseMs = 350;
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
    ExpandedContent* expandedContent() const { return expanded_; }
    QScreen* screen() const { return screen_; }
    // An expanded panel that is sticky stays open when the mouse leaves it.
    bool sticky() const { return sticky_; }
    // Whether a toast's automatic collapse is waiting.
    bool toastCollapsePending() const { return toastWork_.isActive(); }
    // The window that had the keyboard when the panel opened; a paste goes there.
    std::optional<WindowFocus::WindowId> frontWindow() const { return frontWindow_; }
    FrontPaste& frontPaste() const { return *frontPaste_; }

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
    // One beat of the hover timer, which runs every kHoverIntervalMs while the panel is
    // open or the pointer is on a hot zone; otherwise pointer motion starts it again.
    void hoverTick();
    bool hoverBeatRunning() const { return hoverBeatRunning_; }
    // A button went down at `position` somewhere on the desktop outside our windows.
    void handleGlobalClick(QPoint position);
    // A key pressed while the panel has the keyboard; true when the panel used it up.
    bool handleKeyDown(const QKeyEvent& event);

    // Writes the clip to the clipboard, closes the panel and pastes it into the window
    // the user was working in.
    void paste(const ClipItem& clip);
    // Writes the clip to the clipboard and confirms it in the open panel.
    void copyOnly(const ClipItem& clip);

    // Shows `view` (which the panel then owns) on `tab`: the tabs of other tools are
    // handed in; a tab nobody registers shows that its tool is not there yet.
    void registerTab(NotchTab tab, QWidget* view);

signals:
    // The top bar's settings button; the panel has collapsed already.
    void settingsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectModelRequests();
    void subscribe();
    void moveTo(QScreen* screen);
    QSizeF contentSize() const;
    void setPanelFrame(const QSizeF& content);
    void resizeIfCollapsed();
    void panelDidBecomeKey();
    void showToastItem(int lifetimeMs);
    void updateCollapsedPanel();
    void watchScreen(QScreen* screen);
    void hoverTickCollapsed(QPoint mouse);
    void startHoverBeat();
    void stopHoverBeat();
    void updateMotionWatch();
    void hoverTickExpanded(QPoint mouse);
    void rememberFrontWindow(bool opening);
    bool isOwnWindow(WindowFocus::WindowId window) const;

    Services services_;
    NotchModel* model_;
    std::unique_ptr<FloatingPanel> panel_;
    NotchRootView* root_ = nullptr;
    ExpandedContent* expanded_ = nullptr;
    FrontPaste* frontPaste_ = nullptr;
    QPointer<QScreen> screen_;
    bool sticky_ = false;
    qint64 openedAt_ = 0;
    std::optional<qint64> leaveSince_;
    DelayedWork toastWork_;
    DelayedWork resizeWork_;
    std::optional<bool> lastMeeting_;
    std::optional<WindowFocus::WindowId> frontWindow_;
    WorkItem hoverBeat_;
    bool hoverBeatRunning_ = false;
};

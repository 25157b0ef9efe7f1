#pragma once

#include "core/DelayedWork.h"
#include "platform/WindowFocus.h"

#include <QObject>
#include <optional>

class KeySynth;
class MainQueue;

// Pastes into the window the user worked in before the notch took the keyboard: asks
// the window manager to give that window the keyboard back, waits a moment, then posts
// Ctrl+V once the window has the focus and the user has let go of every modifier (a
// Ctrl still held from Ctrl+1 must not turn the paste into something else). Modifiers
// still held after kWaitMs no longer hold it back; the window manager gets longer,
// kFocusWaitMs, as a busy desktop may take seconds to move the keyboard, and a paste
// posted before that lands in no window at all. Main thread only.
class FrontPaste : public QObject
{
    Q_OBJECT

public:
    // From the request to the first check.
    static constexpr int kFirstCheckMs = 120;
    // From the first check to the paste at the latest while modifiers are held.
    static constexpr int kWaitMs = 800;
    // From the first check to the paste at the latest while the window has not got the
    // keyboard back.
    static constexpr int kFocusWaitMs = 8000;
    static constexpr int kCheckIntervalMs = 20;

    FrontPaste(KeySynth& keys, WindowFocus& focus, MainQueue& queue, QObject* parent = nullptr);

    // Starts a paste into `target`, or into whatever has the keyboard when there is no
    // target. A paste still waiting is replaced.
    void start(std::optional<WindowFocus::WindowId> target);
    bool waiting() const { return check_.isActive(); }

signals:
    // Ctrl+V was posted.
    void posted();

private:
    void check();

    KeySynth& keys_;
    WindowFocus& focus_;
    MainQueue& queue_;
    DelayedWork check_;
    std::optional<WindowFocus::WindowId> target_;
    // The first check, on the queue's clock: the limits count from it.
    std::optional<qint64> firstCheck_;
};

#pragma once

#include "core/DelayedWork.h"
#include "platform/WindowFocus.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class KeySynth;
class MainQueue;

// Pastes into the window the user worked in before the notch took the keyboard: asks
// the window manager to give that window the keyboard back, waits a moment, then posts
// the keystroke that program pastes with, once the window has the focus and the user has
// let go of every modifier (a Ctrl still held from Ctrl+1 must not turn the paste into
// something else). Modifiers still held after kWaitMs no longer hold it back; the window
// manager gets longer, kFocusWaitMs, as a busy desktop may take seconds to move the
// keyboard. A window that has not got the keyboard back by then gets no keystroke, which
// would land in whatever window has it: the paste is not made. Main thread only.
class FrontPaste : public QObject
{
    Q_OBJECT

public:
    // From the request to the first check.
    static constexpr int kFirstCheckMs = 120;
    // From the first check to the paste at the latest while modifiers are held.
    static constexpr int kWaitMs = 800;
    // From the first check until the paste is given up while the window has not got the
    // keyboard back.
    static constexpr int kFocusWaitMs = 8000;
    static constexpr int kCheckIntervalMs = 20;

    // How a program pastes: Ctrl+V; Ctrl+Shift+V in a terminal, where Ctrl+V types a
    // control character; Shift+Insert, from the PRIMARY selection, in xterm and its kin.
    enum class Keys { ctrlV, ctrlShiftV, shiftInsert };
    // For a program with these WM_CLASS names.
    static Keys keysFor(const QStringList& programNames);

    // Runs just before the keystroke, with the keys it will be: what is pasted goes where
    // the program reads it from then.
    using Deliver = std::function<void(Keys keys)>;

    FrontPaste(KeySynth& keys, WindowFocus& focus, MainQueue& queue, QObject* parent = nullptr);

    // Starts a paste into `target`, or into whatever has the keyboard when there is no
    // target. A paste still waiting is replaced.
    void start(std::optional<WindowFocus::WindowId> target, Deliver deliver);
    bool waiting() const { return check_.isActive(); }

signals:
    // The paste keystroke was posted.
    void posted();
    // No keystroke was posted: the window never got the keyboard back, or no key could be
    // made.
    void undelivered();

private:
    void check();

    KeySynth& keys_;
    WindowFocus& focus_;
    MainQueue& queue_;
    DelayedWork check_;
    std::optional<WindowFocus::WindowId> target_;
    Deliver deliver_;
    // The first check, on the queue's clock: the limits count from it.
    std::optional<qint64> firstCheck_;
};

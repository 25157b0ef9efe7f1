#pragma once

#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

// The desktop's active window as the window manager sees it, and where the keyboard
// focus is. Lets the program hand the keyboard back to the window the user worked in
// before one of our panels took it. Main thread only.
class WindowFocus
{
public:
    // An X11 window id.
    using WindowId = quint32;

    virtual ~WindowFocus() = default;
    static WindowFocus& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<WindowFocus> create();

    // The window manager's active window, or nothing when none is active.
    virtual std::optional<WindowId> activeWindow() = 0;
    // Asks the window manager to activate `window` and give it the keyboard; the
    // request may take a moment to be carried out, or be refused.
    virtual void requestActivation(WindowId window) = 0;
    // Whether the keyboard focus is in `window` or in a window inside it.
    virtual bool hasKeyboardFocus(WindowId window) = 0;
    // The names of the program that shows `window` (its WM_CLASS instance and class), empty
    // when it names none or is gone.
    virtual QStringList programNames(WindowId window) = 0;
};

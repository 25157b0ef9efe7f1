#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <functional>
#include <memory>

// Key presses made as if the user typed them, into whichever window has the focus.
// Main thread only.
class KeySynth : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    static KeySynth& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<KeySynth> create();

    // The KeyModifier bits of Shift, Ctrl, Alt and Super held down right now; Caps Lock,
    // Num Lock and the rest do not count.
    virtual quint32 heldModifiers() = 0;

    // Presses the modifiers (KeyModifier bits; another program's paste is
    // control with 'v'), presses and releases the key, then releases
    // the modifiers in reverse order. A key the keyboard cannot type is left out; the
    // modifiers are still pressed and released. Whether the key was posted: false without
    // a way to post keys, or for a key the keyboard cannot type.
    virtual bool postCommandKeystroke(quint32 keysym, quint32 modifiers) = 0;

    // Ctrl+C into the focused window.
    void postCopyKeystroke();

    // Runs `action` once the user has let go of Shift, Ctrl, Alt and Super, so that a
    // modifier still held from a hot key does not mix into a synthetic keystroke; at the
    // latest at the first check after `deadline`. Runs at once when nothing is held,
    // otherwise checks again every 20 ms from the event loop.
    void afterModifiersReleased(QDeadlineTimer deadline, std::function<void()> action);
};

#pragma once

#include <QObject>
#include <memory>
#include <optional>

// System-wide key combinations: while one is grabbed, pressing it anywhere reaches us
// instead of the focused program. Main thread only.
class GlobalHotKeys : public QObject
{
    Q_OBJECT

public:
    enum class Grab {
        grabbed,
        refused, // another program holds the combination
        noKey, // no key of the keyboard types this keysym
        noDisplay, // not running on an X server
    };

    using QObject::QObject;
    static GlobalHotKeys& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<GlobalHotKeys> create();

    // Grabs `keysym` with exactly the modifier bits of KeyModifier (Caps Lock and Num Lock
    // do not matter); presses then arrive as pressed(id). Grabbing what we already hold is
    // the caller's business to avoid.
    virtual Grab grab(quint32 id, quint32 keysym, quint32 modifiers) = 0;
    virtual void ungrabAll() = 0;
    // Whether the combination could be grabbed now, without keeping it: refused when
    // another program holds it. Grabs made with grab() stay as they are.
    virtual Grab probe(quint32 keysym, quint32 modifiers) = 0;

    // What the key with this hardware code types without modifiers, so that a recorded
    // Shift+1 is kept as 1 and not as "!". Nothing when it is not known.
    virtual std::optional<quint32> plainKeysym(quint32 nativeScanCode) = 0;

signals:
    // Queued: the press has been handled by the time the action runs. A held key does
    // not repeat.
    void pressed(quint32 id);
};

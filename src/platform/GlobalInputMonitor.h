#pragma once

#include <QObject>
#include <QPoint>
#include <memory>

// One key or mouse event anywhere on the desktop, as the global monitors see it.
struct GlobalInputEvent {
    enum class Type { buttonDown, buttonUp, keyDown, keyUp, scroll };

    Type type = Type::buttonDown;
    // Button events: 1 left, 2 middle, 3 right, 8 and 9 the side buttons.
    int button = 0;
    // Key events: what the key types without modifiers.
    quint32 keysym = 0;
    // The KeyModifier bits held once the event has happened.
    quint32 modifiers = 0;
    bool capsLock = false;
    // Button events: 1 for a single click, 2 for a double click and so on, counted with
    // the desktop's double-click interval and distance. An up has the count of its down.
    int clickCount = 0;
    // Button events: where the pointer was when the button went down or up, in global
    // logical pixels. Consumers use this rather than asking where the pointer is now: the
    // closer to the event a monitor takes it, the less a busy machine can move it on.
    QPoint position;
    // When the event happened, in the display server's milliseconds.
    quint32 time = 0;
    // Button events: one of our own windows was under the pointer, or, for an up, under its
    // down (such events reach only buttonAnywhere(), with no click count).
    bool ownWindow = false;
};

// Watches the keyboard and the mouse of the whole desktop, without taking anything away
// from the program they are meant for. Events while one of our own windows is under the
// pointer or has the keyboard, and the release of a press made on one of them, are not
// reported: our windows handle their own input.
// Main thread only.
class GlobalInputMonitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    static GlobalInputMonitor& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<GlobalInputMonitor> create();

    // Starts listening (a second call does nothing); false when the display offers no
    // such events.
    virtual bool start() = 0;

    // Where the pointer is now, in global logical pixels.
    virtual QPoint pointerPosition() = 0;
    // Whether the left button is held down now.
    virtual bool isLeftButtonDown() = 0;
    // Whether any mouse button (the wheel aside) is held down now.
    virtual bool isAnyButtonDown() = 0;
    // Whether pointerMoved() is wanted. Off by default: motion is frequent, and a watcher
    // asks for it only while it has nothing better to wake it.
    virtual void setWatchesMotion(bool watch) = 0;

signals:
    void event(const GlobalInputEvent& event);
    // Every button and wheel event, those over our own windows included: for watchers that
    // log what the user does rather than answer it, as a recording's click log does.
    void buttonAnywhere(const GlobalInputEvent& event);
    // The pointer moved, once for each batch of motion while motion is watched; where it
    // is now is pointerPosition().
    void pointerMoved();
};

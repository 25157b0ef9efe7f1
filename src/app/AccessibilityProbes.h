#pragma once

#include "platform/AccessibleTree.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>

class DebugInterpreter;
class FrontApplication;
class MainQueue;
class PointerSynth;

// Developer commands that test from the outside how other programs expose their text to
// accessibility, and that drive our own selection handling with synthetic input. Each
// writes one result line to the developer log. Main thread only; the trees are read on
// the tree's own thread.
class AccessibilityProbes : public QObject
{
    Q_OBJECT

public:
    struct Services {
        AccessibleTree& tree;
        FrontApplication& front;
        PointerSynth& pointer;
        MainQueue& queue;
        // Where the pointer is now, in global logical pixels.
        std::function<QPoint()> mouseLocation;
        // The lone-Shift-tap action.
        std::function<void()> shiftTap;
    };

    explicit AccessibilityProbes(Services services, QObject* parent = nullptr);

    // Registers each probe below as the debug command of the same name.
    void addCommands(DebugInterpreter& commands);

    // Writes `text` into the first multi-line text area of the front program, selected.
    void axcompose(const QString& text);
    // Puts back what the last axcompose replaced.
    void axrestore();
    void wintitle();
    // Selects a longer static text inside a web page.
    void axselectstatic();
    // Drags the mouse across a line of static text of the front program, as a user would.
    void dragselect(const QString& appId);
    // Selects the first `length` characters of the focused text (20 when the argument is
    // no number), then taps Shift 0.3 s later.
    void selftest(const QString& length);

private:
    // Breadth-first over the focused window's tree, each element with the web page it
    // lies in; stops when `visit` says so or after `limit` elements. Returns the count.
    // Runs on the tree's thread.
    static int walk(AccessibleTree& tree, qint64 pid, int limit,
        const std::function<bool(const AxElement& element, const AxElement& webArea)>& visit);
    // Drags across `target` as a user would, then puts the pointer back.
    void drag(const QString& id, QRect target, const QString& text);
    QString frontId();

    Services s_;
    // The element axcompose wrote into and the text it held before.
    std::optional<std::pair<AxElement, QString>> axComposeTarget_;
};

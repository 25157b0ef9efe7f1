#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <optional>

class GlobalInputMonitor;
class MainQueue;
struct GlobalInputEvent;

// Recognises a lone tap of a Shift key in the other programs: Shift pressed and released
// within 0.45 s with no other modifier, key, mouse button or scroll in between. Caps Lock
// on makes it no lone Shift. Main thread only.
class ShiftTapMonitor : public QObject
{
    Q_OBJECT

public:
    ShiftTapMonitor(GlobalInputMonitor& input, MainQueue& queue, QObject* parent = nullptr);

    // (Re)starts watching; idle until then.
    void start();
    void stop();
    bool isActive() const { return !monitors_.isEmpty(); }

    // A modifier key went down or up.
    void flagsChanged(const GlobalInputEvent& event);

    std::optional<qint64> shiftDownAt() const { return shiftDownAt_; }
    bool spoiled() const { return spoiled_; }

signals:
    // Once per tap.
    void tapped();

private:
    void handle(const GlobalInputEvent& event);

    GlobalInputMonitor& input_;
    MainQueue& queue_;
    QList<QMetaObject::Connection> monitors_;
    std::optional<qint64> shiftDownAt_;
    bool spoiled_ = false;
};

#pragma once

#include "core/MainQueue.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <optional>

class Accessibility;
class AppSettings;
class FrontApplication;
class GlobalInputMonitor;
class SelectionReader;
struct GlobalInputEvent;

// Watches the left mouse button in every other program, recognises the gestures that
// usually end a text selection (a drag, a double or triple click, a Shift-click), reads
// the selection a moment later and hands it on, leaving out stale, repeated and
// over-long results. It also reports every left mouse-down, and asks for accessibility
// when it is missing. Main thread only.
class SelectionMonitor : public QObject
{
    Q_OBJECT

public:
    struct Services {
        GlobalInputMonitor& input;
        SelectionReader& reader;
        AppSettings& settings;
        Accessibility& accessibility;
        FrontApplication& front;
        MainQueue& queue;
    };

    explicit SelectionMonitor(Services services, QObject* parent = nullptr);

    // (Re)starts watching; idle until then.
    void start();
    void stop();
    bool isActive() const { return !monitors_.isEmpty(); }

    // When the last selection gesture ended, whatever the settings (MainQueue time).
    qint64 lastGestureAt() const { return lastGestureAt_; }

    void mouseDown(const GlobalInputEvent& event);
    void mouseUp(const GlobalInputEvent& event);
    void readSelection(QPoint at, qint64 gesture, std::optional<quint32> since);
    void deliver(const std::optional<QString>& text, QPoint at, qint64 gesture);

signals:
    // A finished selection (trimmed) and where the mouse came up.
    void selected(const QString& text, QPoint at);
    // Every left mouse-down.
    void mouseWentDown(QPoint at);
    // A selection gesture while accessibility is off; at most every 45 s.
    void permissionNeeded(QPoint at);

private:
    Services s_;
    qint64 lastPermissionHint_ = kDistantPast;
    QList<QMetaObject::Connection> monitors_;
    QPoint downPoint_;
    // Display server time of the last mouse-down: a PRIMARY selection taken after it
    // belongs to the gesture.
    std::optional<quint32> downTime_;
    QString lastText_;
    qint64 lastTextTime_ = kDistantPast;
    WorkItem pending_;
    qint64 gesture_ = 0;
    qint64 lastGestureAt_ = kDistantPast;
};

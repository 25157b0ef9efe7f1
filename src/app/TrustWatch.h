#pragma once

#include <QObject>
#include <QTimer>

class Accessibility;

// Polls the accessibility switch every 2 s while the program runs. When it goes from
// off to on, `granted` is emitted once, so that the watchers that need it start working
// without a restart; losing it changes nothing. Main thread only.
class TrustWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 2000;

    explicit TrustWatch(Accessibility& accessibility, QObject* parent = nullptr);

    // Takes the switch as it is now as the starting point and starts polling.
    void start();
    // One poll.
    void accessibilityTrustChanged();

    bool isRunning() const { return timer_.isActive(); }
    bool lastTrusted() const { return trusted_; }

signals:
    void granted();

private:
    Accessibility& accessibility_;
    QTimer timer_;
    bool trusted_ = false;
};

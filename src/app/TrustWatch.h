#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class Accessibility;

// Polls the accessibility switch every 2 s while the program runs. When it goes from
// off to on, `onGranted` runs once, so that the watchers that need it start working
// without a restart; losing it changes nothing. Main thread only.
class TrustWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 2000;

    TrustWatch(
        Accessibility& accessibility, std::function<void()> onGranted, QObject* parent = nullptr);

    // Takes the switch as it is now as the starting point and starts polling.
    void start();
    // One poll.
    void accessibilityTrustChanged();

    bool isRunning() const { return timer_.isActive(); }
    bool lastTrusted() const { return trusted_; }

private:
    Accessibility& accessibility_;
    std::function<void()> onGranted_;
    QTimer timer_;
    bool trusted_ = false;
};

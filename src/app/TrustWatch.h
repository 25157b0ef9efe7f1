#pragma once

#include <QObject>
#include <functional>

class Accessibility;

// Follows the accessibility switch while the program runs. When it goes from off to on,
// `onGranted` runs once, so that the watchers that need it start working without a
// restart; losing it changes nothing. Driven by the switch's own change signal: nothing
// runs while the switch stays as it is. Main thread only.
class TrustWatch : public QObject
{
    Q_OBJECT

public:
    TrustWatch(
        Accessibility& accessibility, std::function<void()> onGranted, QObject* parent = nullptr);

    // Takes the switch as it is now as the starting point and starts following it. When
    // the switch is not known yet, its first answer is the starting point.
    void start();
    // Takes in a new answer.
    void accessibilityTrustChanged(bool trusted);

    bool isRunning() const { return running_; }
    bool lastTrusted() const { return trusted_; }

private:
    Accessibility& accessibility_;
    std::function<void()> onGranted_;
    bool running_ = false;
    bool known_ = false;
    bool trusted_ = false;
};

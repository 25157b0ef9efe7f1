#pragma once

#include <QObject>

class Accessibility;

// Follows the accessibility switch while the program runs. When it goes from off to on,
// `granted` is emitted once, so that the watchers that need it start working without a
// restart; losing it changes nothing. Driven by the switch's own change signal: nothing
// runs while the switch stays as it is. Main thread only.
class TrustWatch : public QObject
{
    Q_OBJECT

public:
    explicit TrustWatch(Accessibility& accessibility, QObject* parent = nullptr);

    // Takes the switch as it is now as the starting point and starts following it. When
    // the switch is not known yet, its first answer is the starting point.
    void start();
    // Takes in a new answer.
    void accessibilityTrustChanged(bool trusted);

    bool isRunning() const { return running_; }
    bool lastTrusted() const { return trusted_; }

signals:
    void granted();

private:
    Accessibility& accessibility_;
    bool running_ = false;
    bool known_ = false;
    bool trusted_ = false;
};

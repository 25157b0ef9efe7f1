#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

// Qt's animations on a clock that only the test moves: while one of these lives, every
// QAbstractAnimation of the program (fades, slides, springs) steps only when advance()
// is called, by exactly the time given, whatever the machine is doing meanwhile.
class FakeAnimationDriver final : public QAnimationDriver
{
public:
    FakeAnimationDriver() { install(); }
    ~FakeAnimationDriver() override { uninstall(); }

    qint64 elapsed() const override { return time_; }

    // Moves the animations' clock on by `ms` and lets every running animation step there.
    void advance(qint64 ms)
    {
        // Animations started since the last step join the clock through the event queue,
        // and their first step only takes the time they start from.
        QCoreApplication::sendPostedEvents();
        QAnimationDriver::advance();
        QCoreApplication::sendPostedEvents();
        QAnimationDriver::advance();
        time_ += ms;
        QAnimationDriver::advance();
    }

private:
    qint64 time_ = 0;
};

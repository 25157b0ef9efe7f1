#include "core/Notifier.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(Notifier, NewsFromBeforeAnyListenerReachesTheFirstOneOnce)
{
    Notifier notifier;
    notifier.flash(QStringLiteral("nobody hears this"));
    notifier.flashWhenHeard(QStringLiteral("3 entries could not be read"));
    QCoreApplication::processEvents();

    QSignalSpy first(&notifier, &Notifier::flashed);
    EXPECT_EQ(first.count(), 0); // not while it is being connected
    QCoreApplication::processEvents();
    ASSERT_EQ(first.count(), 1);
    EXPECT_EQ(first.at(0).at(0).toString(), "3 entries could not be read");

    // Handed over once: a later listener does not get it again.
    QSignalSpy second(&notifier, &Notifier::flashed);
    QCoreApplication::processEvents();
    EXPECT_EQ(second.count(), 0);
    EXPECT_EQ(first.count(), 1);

    // With someone listening it goes out at once.
    notifier.flashWhenHeard(QStringLiteral("now"));
    ASSERT_EQ(second.count(), 1);
    EXPECT_EQ(second.at(0).at(0).toString(), "now");
}

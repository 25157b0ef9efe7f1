#include "platform/linux/AtSpiAccessibility.h"

#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

const QString kA11yBus = QStringLiteral("org.a11y.Bus");

void setEnabled(QDBusConnection& bus, bool on)
{
    QDBusMessage set = QDBusMessage::createMethodCall(
        kA11yBus, "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(on));
    ASSERT_EQ(bus.call(set).type(), QDBusMessage::ReplyMessage);
}

// What a step may take on two busy cores.

} // namespace

// Runs on a bus of its own with the real AT-SPI launcher, so the session's own switch
// (and the settings it is stored in) are never touched. The switch is only ever read
// when the launcher appears; every later answer comes from the launcher's signals.
TEST(AtSpiAccessibility, FollowsTheLauncherOfTheSessionThroughItsSignals)
{
    AtSpiAccessibility unconnected(QDBusConnection(QStringLiteral("not connected")));
    EXPECT_TRUE(unconnected.isKnown());
    EXPECT_FALSE(unconnected.isTrusted());

    QTemporaryDir dir;
    const QString address = "unix:path=" + dir.filePath("bus");
    QProcess daemon;
    // The daemon prints its address once it listens; the socket's file comes before that.
    daemon.start("dbus-daemon",
        {"--session", "--nofork", "--nopidfile", "--print-address", "--address=" + address});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return daemon.canReadLine(); }, kSlowMs));
    QDBusConnection bus = QDBusConnection::connectToBus(address, "a11y-test");
    ASSERT_TRUE(bus.isConnected());
    // The test's own calls go through a second connection, as another program's would.
    QDBusConnection other = QDBusConnection::connectToBus(address, "a11y-test-other");
    ASSERT_TRUE(other.isConnected());
    AtSpiAccessibility accessibility(bus);
    QList<bool> announced;
    QObject::connect(&accessibility, &Accessibility::trustChanged,
        [&](bool trusted) { announced.append(trusted); });
    ASSERT_TRUE(waitUntil([&] { return accessibility.isKnown(); }, kSlowMs));
    EXPECT_FALSE(accessibility.isTrusted()); // no launcher on this bus, and none started

    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    env.insert("GSETTINGS_BACKEND", "memory");
    env.remove("DISPLAY");
    launcher.setProcessEnvironment(env);
    launcher.start("/usr/libexec/at-spi-bus-launcher", {});
    ASSERT_TRUE(launcher.waitForStarted());
    ASSERT_TRUE(waitUntil(
        [&] { return other.interface()->isServiceRegistered(kA11yBus).value(); }, kSlowMs));

    setEnabled(other, true);
    ASSERT_TRUE(waitUntil([&] { return accessibility.isTrusted(); }, kSlowMs));
    setEnabled(other, false);
    ASSERT_TRUE(waitUntil([&] { return !accessibility.isTrusted(); }, kSlowMs));
    setEnabled(other, true);
    ASSERT_TRUE(waitUntil([&] { return accessibility.isTrusted(); }, kSlowMs));

    launcher.terminate();
    ASSERT_TRUE(launcher.waitForFinished(kSlowMs));
    ASSERT_TRUE(waitUntil([&] { return !accessibility.isTrusted(); }, kSlowMs));
    // One announcement per change: the first answer, then each flip.
    EXPECT_EQ(announced, QList<bool>({false, true, false, true, false}));

    QDBusConnection::disconnectFromBus("a11y-test");
    QDBusConnection::disconnectFromBus("a11y-test-other");
    daemon.terminate();
    daemon.waitForFinished();
}

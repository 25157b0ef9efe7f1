#include "platform/linux/AtSpiAccessibility.h"

#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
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

} // namespace

// Runs on a bus of its own with the real AT-SPI launcher, so the session's own switch
// (and the settings it is stored in) are never touched.
TEST(AtSpiAccessibility, FollowsTheLauncherOfTheSession)
{
    EXPECT_FALSE(AtSpiAccessibility(QDBusConnection(QStringLiteral("not connected"))).isTrusted());

    QTemporaryDir dir;
    const QString address = "unix:path=" + dir.filePath("bus");
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + address});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(dir.filePath("bus")); }));
    QDBusConnection bus = QDBusConnection::connectToBus(address, "a11y-test");
    ASSERT_TRUE(bus.isConnected());
    AtSpiAccessibility accessibility(bus);
    EXPECT_FALSE(accessibility.isTrusted()); // no launcher on this bus

    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    env.insert("GSETTINGS_BACKEND", "memory");
    env.remove("DISPLAY");
    launcher.setProcessEnvironment(env);
    launcher.start("/usr/libexec/at-spi-bus-launcher", {});
    ASSERT_TRUE(launcher.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return bus.interface()->isServiceRegistered(kA11yBus).value(); }));

    EXPECT_FALSE(accessibility.isTrusted()); // switched off by default
    setEnabled(bus, true);
    EXPECT_TRUE(accessibility.isTrusted());
    setEnabled(bus, false);
    EXPECT_FALSE(accessibility.isTrusted());
    setEnabled(bus, true);

    launcher.terminate();
    ASSERT_TRUE(launcher.waitForFinished());
    ASSERT_TRUE(waitUntil([&] { return !bus.interface()->isServiceRegistered(kA11yBus).value(); }));
    EXPECT_FALSE(accessibility.isTrusted());

    QDBusConnection::disconnectFromBus("a11y-test");
    daemon.terminate();
    daemon.waitForFinished();
}

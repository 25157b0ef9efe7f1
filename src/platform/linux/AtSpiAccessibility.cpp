#include "platform/linux/AtSpiAccessibility.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace
{
const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The check runs on the main thread every few seconds; a hung launcher must not stall it.
constexpr int kTimeoutMs = 1000;
// Switching on may have to start the launcher first.
constexpr int kEnableTimeoutMs = 3000;
} // namespace

AtSpiAccessibility::AtSpiAccessibility(QDBusConnection bus)
    : bus_(std::move(bus))
{
}

bool AtSpiAccessibility::isTrusted()
{
    if (!bus_.isConnected())
        return false;
    // Asking an unowned name would make the bus activate the launcher, which a mere
    // check must not do.
    QDBusConnectionInterface* names = bus_.interface();
    if (!names || !names->isServiceRegistered(kService).value())
        return false;

    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/a11y/bus"), kPropertiesInterface, QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus_.call(get, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool AtSpiAccessibility::enable()
{
    if (!bus_.isConnected())
        return false;
    // Unlike the check, this may start the launcher: the user asked for it.
    QDBusMessage set = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/a11y/bus"), kPropertiesInterface, QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage reply = bus_.call(set, QDBus::Block, kEnableTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && isTrusted();
}

#include "platform/linux/AtSpiAccessibility.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <optional>

namespace
{
const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatusInterface = QStringLiteral("org.a11y.Status");
const QString kEnabled = QStringLiteral("IsEnabled");
const QString kScreenReader = QStringLiteral("ScreenReaderEnabled");
// Switching on may have to start the launcher first.
constexpr int kEnableTimeoutMs = 3000;

std::optional<bool> boolOf(const QVariant& value)
{
    const QVariant inner
        = value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
    if (inner.typeId() != QMetaType::Bool)
        return std::nullopt;
    return inner.toBool();
}

} // namespace

AtSpiAccessibility::AtSpiAccessibility(QDBusConnection bus, QObject* parent)
    : Accessibility(parent)
    , bus_(std::move(bus))
{
    if (!bus_.isConnected()) {
        known_ = true;
        return;
    }
    watcher_
        = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& newOwner) {
            ++generation_;
            if (newOwner.isEmpty())
                settle(false, false);
            else
                readStatus();
        });
    bus_.connect(kService, kPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    readStatus();
}

void AtSpiAccessibility::readStatus()
{
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        kService, kPath, kPropertiesInterface, QStringLiteral("GetAll"));
    getAll << kStatusInterface;
    // Asking must not start a launcher that is not running: only the user's grant does.
    getAll.setAutoStartService(false);
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(getAll), this);
    const int generation = generation_;
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, generation](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            if (generation != generation_)
                return;
            const QDBusPendingReply<QVariantMap> reply = *call;
            if (reply.isError()) {
                settle(false, false);
                return;
            }
            const QVariantMap status = reply.value();
            settle(boolOf(status.value(kEnabled)).value_or(false),
                boolOf(status.value(kScreenReader)).value_or(false));
        });
}

void AtSpiAccessibility::propertiesChanged(
    const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    if (interface != kStatusInterface)
        return;
    if (invalidated.contains(kEnabled) || invalidated.contains(kScreenReader)) {
        readStatus();
        return;
    }
    settle(boolOf(changed.value(kEnabled)).value_or(enabled_),
        boolOf(changed.value(kScreenReader)).value_or(screenReader_));
}

void AtSpiAccessibility::settle(bool enabled, bool screenReader)
{
    const bool before = isTrusted();
    const bool first = !known_;
    enabled_ = enabled;
    screenReader_ = screenReader;
    known_ = true;
    if (first || before != isTrusted())
        emit trustChanged(isTrusted());
}

void AtSpiAccessibility::enable(QObject* context, Enabled done)
{
    if (!bus_.isConnected()) {
        if (done)
            done(false);
        return;
    }
    // Unlike the check, this may start the launcher: the user asked for it.
    QDBusMessage set = QDBusMessage::createMethodCall(
        kService, kPath, kPropertiesInterface, QStringLiteral("Set"));
    set << kStatusInterface << kEnabled << QVariant::fromValue(QDBusVariant(true));
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(set, kEnableTimeoutMs), this);
    const QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, guard, guarded, done = std::move(done)](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const bool on = !call->isError();
            if (on)
                settle(true, screenReader_);
            if (done && (!guarded || guard))
                done(on);
        });
}

#include "core/Notifier.h"

#include "platform/ServiceSlot.h"

#include <QMetaMethod>
#include <utility>

Notifier& Notifier::shared()
{
    return ServiceSlot<Notifier>::get("Notifier");
}

void Notifier::flashWhenHeard(const QString& message)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&Notifier::flashed))) {
        flash(message);
        return;
    }
    held_.append(message);
}

void Notifier::connectNotify(const QMetaMethod& signal)
{
    // Queued: the listener is still being connected here.
    if (signal == QMetaMethod::fromSignal(&Notifier::flashed) && !held_.isEmpty())
        QMetaObject::invokeMethod(this, &Notifier::deliverHeld, Qt::QueuedConnection);
}

void Notifier::deliverHeld()
{
    for (const QString& message : std::exchange(held_, {}))
        flash(message);
}

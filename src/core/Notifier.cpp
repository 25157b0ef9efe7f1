#include "core/Notifier.h"

#include "platform/ServiceSlot.h"

Notifier& Notifier::shared()
{
    return ServiceSlot<Notifier>::get("Notifier");
}

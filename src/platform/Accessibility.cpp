#include "platform/Accessibility.h"

#include "platform/ServiceSlot.h"
#include "platform/linux/AtSpiAccessibility.h"

#include <QDBusConnection>

std::unique_ptr<Accessibility> Accessibility::create()
{
    return std::make_unique<AtSpiAccessibility>(QDBusConnection::sessionBus());
}

Accessibility& Accessibility::shared()
{
    return ServiceSlot<Accessibility>::get("Accessibility");
}

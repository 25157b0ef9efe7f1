#include "platform/Accessibility.h"

#include "platform/linux/AtSpiAccessibility.h"

#include <QDBusConnection>

Accessibility& Accessibility::shared()
{
    static AtSpiAccessibility instance(QDBusConnection::sessionBus());
    return instance;
}

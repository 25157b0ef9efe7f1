#include "Accessibility.h"

#include "linux/AtSpiAccessibility.h"

#include <QDBusConnection>

Accessibility& Accessibility::shared()
{
    static AtSpiAccessibility instance(QDBusConnection::sessionBus());
    return instance;
}

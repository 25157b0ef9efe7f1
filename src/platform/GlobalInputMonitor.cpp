#include "platform/GlobalInputMonitor.h"

#include "platform/ServiceSlot.h"
#include "platform/linux/XInputGlobalMonitor.h"

std::unique_ptr<GlobalInputMonitor> GlobalInputMonitor::create()
{
    return std::make_unique<XInputGlobalMonitor>();
}

GlobalInputMonitor& GlobalInputMonitor::shared()
{
    return ServiceSlot<GlobalInputMonitor>::get("GlobalInputMonitor");
}

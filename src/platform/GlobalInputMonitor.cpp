#include "platform/GlobalInputMonitor.h"

#include "platform/linux/XInputGlobalMonitor.h"

GlobalInputMonitor& GlobalInputMonitor::shared()
{
    static XInputGlobalMonitor* instance = new XInputGlobalMonitor;
    return *instance;
}

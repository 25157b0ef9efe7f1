#include "GlobalInputMonitor.h"

#include "linux/XInputGlobalMonitor.h"

GlobalInputMonitor& GlobalInputMonitor::shared()
{
    static XInputGlobalMonitor* instance = new XInputGlobalMonitor;
    return *instance;
}

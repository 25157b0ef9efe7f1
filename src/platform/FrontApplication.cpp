#include "platform/FrontApplication.h"

#include "platform/DesktopEntries.h"
#include "platform/ServiceSlot.h"
#include "platform/linux/X11FrontApplication.h"

std::unique_ptr<FrontApplication> FrontApplication::create(DesktopEntries& entries)
{
    return std::make_unique<X11FrontApplication>(entries);
}

FrontApplication& FrontApplication::shared()
{
    return ServiceSlot<FrontApplication>::get("FrontApplication");
}

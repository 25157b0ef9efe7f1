#include "platform/GlobalHotKeys.h"

#include "platform/ServiceSlot.h"
#include "platform/linux/X11GlobalHotKeys.h"

std::unique_ptr<GlobalHotKeys> GlobalHotKeys::create()
{
    return std::make_unique<X11GlobalHotKeys>();
}

GlobalHotKeys& GlobalHotKeys::shared()
{
    return ServiceSlot<GlobalHotKeys>::get("GlobalHotKeys");
}

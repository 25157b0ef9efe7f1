#include "platform/WindowFocus.h"

#include "platform/ServiceSlot.h"
#include "platform/linux/X11WindowFocus.h"

std::unique_ptr<WindowFocus> WindowFocus::create()
{
    return std::make_unique<X11WindowFocus>();
}

WindowFocus& WindowFocus::shared()
{
    return ServiceSlot<WindowFocus>::get("WindowFocus");
}

#include "platform/PanelWindowHints.h"

#include "platform/ServiceSlot.h"
#include "platform/linux/X11PanelWindowHints.h"

std::unique_ptr<PanelWindowHints> PanelWindowHints::create()
{
    return std::make_unique<X11PanelWindowHints>();
}

PanelWindowHints& PanelWindowHints::shared()
{
    return ServiceSlot<PanelWindowHints>::get("PanelWindowHints");
}

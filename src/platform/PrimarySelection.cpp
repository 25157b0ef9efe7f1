#include "platform/PrimarySelection.h"

#include "platform/ServiceSlot.h"
#include "platform/linux/X11PrimarySelection.h"

std::unique_ptr<PrimarySelection> PrimarySelection::create()
{
    return std::make_unique<X11PrimarySelection>();
}

PrimarySelection& PrimarySelection::shared()
{
    return ServiceSlot<PrimarySelection>::get("PrimarySelection");
}

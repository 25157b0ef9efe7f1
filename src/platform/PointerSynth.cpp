#include "platform/PointerSynth.h"

#include "platform/ServiceSlot.h"
#include "platform/linux/X11PointerSynth.h"

std::unique_ptr<PointerSynth> PointerSynth::create()
{
    return std::make_unique<X11PointerSynth>();
}

PointerSynth& PointerSynth::shared()
{
    return ServiceSlot<PointerSynth>::get("PointerSynth");
}

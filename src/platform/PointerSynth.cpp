#include "platform/PointerSynth.h"

#include "platform/linux/X11PointerSynth.h"

PointerSynth& PointerSynth::shared()
{
    static X11PointerSynth instance;
    return instance;
}

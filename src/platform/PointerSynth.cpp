#include "PointerSynth.h"

#include "linux/X11PointerSynth.h"

PointerSynth& PointerSynth::shared()
{
    static X11PointerSynth instance;
    return instance;
}

#include "platform/ClipboardReader.h"

#include "platform/linux/X11ClipboardReader.h"

std::unique_ptr<ClipboardReader> ClipboardReader::create()
{
    return std::make_unique<X11ClipboardReader>();
}

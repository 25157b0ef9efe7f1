#include "platform/GlobalHotKeys.h"

#include "platform/linux/X11GlobalHotKeys.h"

GlobalHotKeys& GlobalHotKeys::shared()
{
    static X11GlobalHotKeys* instance = new X11GlobalHotKeys;
    return *instance;
}

#include "platform/FrontApplication.h"

#include "platform/DesktopEntries.h"
#include "platform/linux/X11FrontApplication.h"

FrontApplication& FrontApplication::shared()
{
    static X11FrontApplication instance(DesktopEntries::shared());
    return instance;
}

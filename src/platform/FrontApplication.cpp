#include "FrontApplication.h"

#include "DesktopEntries.h"
#include "linux/X11FrontApplication.h"

FrontApplication& FrontApplication::shared()
{
    static X11FrontApplication instance(DesktopEntries::shared());
    return instance;
}

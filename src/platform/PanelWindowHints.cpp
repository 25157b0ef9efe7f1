#include "platform/PanelWindowHints.h"

#include "platform/linux/X11PanelWindowHints.h"

PanelWindowHints& PanelWindowHints::shared()
{
    static X11PanelWindowHints* instance = new X11PanelWindowHints;
    return *instance;
}

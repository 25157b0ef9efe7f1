#include "platform/PrimarySelection.h"

#include "platform/linux/X11PrimarySelection.h"

PrimarySelection& PrimarySelection::shared()
{
    static X11PrimarySelection* instance = new X11PrimarySelection;
    return *instance;
}

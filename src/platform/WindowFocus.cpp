#include "platform/WindowFocus.h"

#include "platform/linux/X11WindowFocus.h"

WindowFocus& WindowFocus::shared()
{
    static X11WindowFocus instance;
    return instance;
}

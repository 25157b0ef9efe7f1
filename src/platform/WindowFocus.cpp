#include "WindowFocus.h"

#include "linux/X11WindowFocus.h"

WindowFocus& WindowFocus::shared()
{
    static X11WindowFocus instance;
    return instance;
}

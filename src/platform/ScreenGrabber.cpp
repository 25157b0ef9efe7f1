#include "platform/ScreenGrabber.h"

#include "platform/linux/X11ScreenGrabber.h"

std::unique_ptr<ScreenGrabber> ScreenGrabber::create(QRect area, QString* error)
{
    return X11ScreenGrabber::open(area, error);
}

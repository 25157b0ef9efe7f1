#include "CaptureCoordinator.h"

CaptureCoordinator& CaptureCoordinator::shared()
{
    static CaptureCoordinator* instance = new CaptureCoordinator;
    return *instance;
}

void CaptureCoordinator::flash(const QString& message) const
{
    if (flash_)
        flash_(message);
}

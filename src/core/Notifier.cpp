#include "core/Notifier.h"

Notifier& Notifier::shared()
{
    static Notifier* instance = new Notifier;
    return *instance;
}

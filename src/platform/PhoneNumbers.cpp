#include "platform/PhoneNumbers.h"

#include "platform/linux/VisionModule.h"

QList<std::pair<qsizetype, qsizetype>> findPhoneNumbers(const QString& text, const QString& region)
{
    const VisionEntryPoints* module = visionModule();
    return module ? module->findPhoneNumbers(text, region)
                  : QList<std::pair<qsizetype, qsizetype>>();
}

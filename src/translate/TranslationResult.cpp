#include "translate/TranslationResult.h"

bool TranslationResult::isShortPhrase() const
{
    for (QChar c : source) {
        const char16_t u = c.unicode();
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029)
            return false;
    }
    // Only the plain space separates words here: a tab does not.
    return source.split(u' ', Qt::SkipEmptyParts).size() < 4;
}

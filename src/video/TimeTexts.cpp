#include "video/TimeTexts.h"

#include "core/TextLookup.h"

#include <cmath>

namespace
{

// Rounded to whole units (halves away from zero); 0 for anything negative or not finite.
long long wholeUnits(double value)
{
    if (!std::isfinite(value) || value < 0)
        return 0;
    return std::llround(value);
}

} // namespace

QString formatTimeTenths(double seconds, const QLocale& locale)
{
    const long long tenths = wholeUnits(seconds * 10);
    const long long minutes = tenths / 600;
    return QString::asprintf("%lld:%02lld", minutes, tenths / 10 - minutes * 60)
        + locale.decimalPoint() + QString::number(tenths % 10);
}

QString formatTime(double seconds)
{
    const long long whole = wholeUnits(seconds);
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

QString formatRate(double rate, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString number = std::isfinite(rate) && rate == std::floor(rate) && std::fabs(rate) < 1e15
        ? QString::number(static_cast<long long>(rate))
        : plain.toString(rate, 'g', 6);
    return number + QChar(0x00D7);
}

QString formatScale(double scale, const QLocale& locale)
{
    return locale.toString(std::isfinite(scale) ? scale : 0.0, 'f', 1) + QChar(0x00D7);
}

QString formatSeconds(double seconds, const QLocale& locale)
{
    // The unit is the language's own: Russian writes "1,0 с".
    return L("%@s", locale.toString(std::isfinite(seconds) ? seconds : 0.0, 'f', 1));
}

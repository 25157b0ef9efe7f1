#include "meeting/ui/MeetingDesign.h"

#include "core/DisplayTexts.h"
#include "ui/UiStyle.h"

#include <QFontMetricsF>

namespace MeetingDesign
{

QColor background()
{
    return QColor::fromRgbF(0.067f, 0.067f, 0.075f, 1.0f);
}

QColor card()
{
    return UiStyle::white(0.045);
}

QColor hover()
{
    return UiStyle::white(0.06);
}

QColor line()
{
    return UiStyle::white(0.08);
}

QColor text()
{
    return UiStyle::white(0.93);
}

QColor textDim()
{
    return UiStyle::white(0.55);
}

QColor textFaint()
{
    return UiStyle::white(0.32);
}

QColor red()
{
    return QColor::fromRgbF(1.0f, 0.36f, 0.33f, 1.0f);
}

QColor amber()
{
    return QColor::fromRgbF(0.98f, 0.78f, 0.36f, 1.0f);
}

QFont font(qreal size, QFont::Weight weight, bool monospacedDigits)
{
    QFont f = UiStyle::systemFont(size, weight);
    if (monospacedDigits) {
        // Qt 6.4 cannot ask for tabular figures; most desktop fonts draw digits at one
        // width anyway, and the few that do not give way to the monospace family.
        const QFontMetricsF metrics(f);
        if (metrics.horizontalAdvance(u'1') != metrics.horizontalAdvance(u'0')) {
            f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
            f.setStyleHint(QFont::Monospace);
        }
    }
    return f;
}

QPixmap sourceAppIcon(const QString& bundleID)
{
    return appIcon(bundleID);
}

} // namespace MeetingDesign

#include "videoeditor/SegmentLook.h"

#include "ui/Theme.h"

namespace SegmentLook
{

QColor kindColor(SegmentKind kind)
{
    switch (kind) {
    case SegmentKind::zoom:
        return Theme::systemPurple();
    case SegmentKind::speed:
        return Theme::systemOrange();
    case SegmentKind::cut:
        return Theme::systemRed();
    case SegmentKind::blur:
        return QColor::fromRgbF(0.2f, 0.6f, 1.0f);
    case SegmentKind::title:
        return QColor::fromRgbF(0.2f, 0.75f, 0.4f);
    }
    return Theme::text();
}

QString kindSymbol(SegmentKind kind)
{
    switch (kind) {
    case SegmentKind::zoom:
        return QStringLiteral("plus.magnifyingglass");
    case SegmentKind::speed:
        return QStringLiteral("gauge.with.dots.needle.67percent");
    case SegmentKind::cut:
        return QStringLiteral("scissors");
    case SegmentKind::blur:
        return QStringLiteral("drop.halffull");
    case SegmentKind::title:
        return QStringLiteral("textformat");
    }
    return {};
}

} // namespace SegmentLook

#include "videoeditor/SegmentLook.h"

#include "ui/Theme.h"

namespace vx::SegmentLook
{

QColor kindColor(SegKind kind)
{
    switch (kind) {
    case SegKind::zoom:
        return Theme::systemPurple();
    case SegKind::speed:
        return Theme::systemOrange();
    case SegKind::cut:
        return Theme::systemRed();
    case SegKind::blur:
        return QColor::fromRgbF(0.2f, 0.6f, 1.0f);
    case SegKind::title:
        return QColor::fromRgbF(0.2f, 0.75f, 0.4f);
    }
    return Theme::text();
}

QString kindSymbol(SegKind kind)
{
    switch (kind) {
    case SegKind::zoom:
        return QStringLiteral("plus.magnifyingglass");
    case SegKind::speed:
        return QStringLiteral("gauge.with.dots.needle.67percent");
    case SegKind::cut:
        return QStringLiteral("scissors");
    case SegKind::blur:
        return QStringLiteral("drop.halffull");
    case SegKind::title:
        return QStringLiteral("textformat");
    }
    return {};
}

} // namespace vx::SegmentLook

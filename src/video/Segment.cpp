#include "video/Segment.h"

#include "core/TextLookup.h"
#include "video/TimeTexts.h"

Segment Segment::make(SegmentKind kind, double start, double end)
{
    Segment s;
    s.kind = kind;
    s.start = start;
    s.end = end;
    s.text = L("Tiêu đề");
    return s;
}

QString Segment::label() const
{
    switch (kind) {
    case SegmentKind::zoom:
        return formatScale(scale);
    case SegmentKind::speed:
        return formatRate(rate);
    case SegmentKind::cut:
        return L("Cắt bỏ");
    case SegmentKind::blur:
        if (blurStyle <= 0)
            return L("Pixel");
        if (blurStyle == 1)
            return L("Mờ");
        return L("Che đen");
    case SegmentKind::title:
        return text;
    }
    return {};
}

bool Segment::operator==(const Segment& o) const
{
    return id == o.id && kind == o.kind && start == o.start && end == o.end && scale == o.scale
        && center.x() == o.center.x() && center.y() == o.center.y() && rate == o.rate
        && rect.x() == o.rect.x() && rect.y() == o.rect.y() && rect.width() == o.rect.width()
        && rect.height() == o.rect.height() && blurStyle == o.blurStyle && text == o.text
        && titlePos == o.titlePos && titleSize == o.titleSize && titleStyle == o.titleStyle;
}

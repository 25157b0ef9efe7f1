#include "video/SegmentKind.h"

#include "core/TextLookup.h"

QString rawValue(SegmentKind kind)
{
    switch (kind) {
    case SegmentKind::zoom:
        return QStringLiteral("zoom");
    case SegmentKind::speed:
        return QStringLiteral("speed");
    case SegmentKind::cut:
        return QStringLiteral("cut");
    case SegmentKind::blur:
        return QStringLiteral("blur");
    case SegmentKind::title:
        return QStringLiteral("title");
    }
    return {};
}

std::optional<SegmentKind> segmentKindFromRaw(const QString& raw)
{
    for (SegmentKind kind : kAllSegmentKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString displayName(SegmentKind kind)
{
    switch (kind) {
    case SegmentKind::zoom:
        return L("Zoom");
    case SegmentKind::speed:
        return L("Tốc độ");
    case SegmentKind::cut:
        return L("Cắt bỏ");
    case SegmentKind::blur:
        return L("Làm mờ");
    case SegmentKind::title:
        return L("Chữ");
    }
    return {};
}

int laneOf(SegmentKind kind)
{
    switch (kind) {
    case SegmentKind::zoom:
        return 0;
    case SegmentKind::speed:
    case SegmentKind::cut:
        return 1;
    case SegmentKind::blur:
        return 2;
    case SegmentKind::title:
        return 3;
    }
    return 0;
}

double defaultLength(SegmentKind kind)
{
    switch (kind) {
    case SegmentKind::zoom:
        return 2.5;
    case SegmentKind::cut:
        return 1.5;
    case SegmentKind::speed:
    case SegmentKind::blur:
    case SegmentKind::title:
        return 3.0;
    }
    return 3.0;
}

double minimumLength(SegmentKind kind)
{
    // A zoom shorter than half a second is only a jolt.
    return kind == SegmentKind::zoom ? 0.5 : 0.2;
}

QString addedMessage(SegmentKind kind)
{
    switch (kind) {
    case SegmentKind::zoom:
        return L("Đã thêm zoom · bấm lên video để chọn chỗ phóng to");
    case SegmentKind::speed:
        return L("Chọn tốc độ cho đoạn cam ở thanh bên dưới");
    case SegmentKind::cut:
        return L("Đoạn đỏ sẽ bị cắt bỏ · kéo mép để chỉnh");
    case SegmentKind::blur:
        return L("Đã thêm làm mờ · kéo trên video để chọn vùng che");
    case SegmentKind::title:
        return L("Đã thêm chữ · gõ nội dung ở thanh bên dưới");
    }
    return {};
}

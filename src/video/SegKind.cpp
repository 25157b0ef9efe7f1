#include "video/SegKind.h"

#include "core/TextLookup.h"

namespace vx
{

QString rawValue(SegKind kind)
{
    switch (kind) {
    case SegKind::zoom:
        return QStringLiteral("zoom");
    case SegKind::speed:
        return QStringLiteral("speed");
    case SegKind::cut:
        return QStringLiteral("cut");
    case SegKind::blur:
        return QStringLiteral("blur");
    case SegKind::title:
        return QStringLiteral("title");
    }
    return {};
}

std::optional<SegKind> segKindFromRaw(const QString& raw)
{
    for (SegKind kind : kAllSegKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString displayName(SegKind kind)
{
    switch (kind) {
    case SegKind::zoom:
        return L("Zoom");
    case SegKind::speed:
        return L("Tốc độ");
    case SegKind::cut:
        return L("Cắt bỏ");
    case SegKind::blur:
        return L("Làm mờ");
    case SegKind::title:
        return L("Chữ");
    }
    return {};
}

int laneOf(SegKind kind)
{
    switch (kind) {
    case SegKind::zoom:
        return 0;
    case SegKind::speed:
    case SegKind::cut:
        return 1;
    case SegKind::blur:
        return 2;
    case SegKind::title:
        return 3;
    }
    return 0;
}

double defaultLength(SegKind kind)
{
    switch (kind) {
    case SegKind::zoom:
        return 2.5;
    case SegKind::cut:
        return 1.5;
    case SegKind::speed:
    case SegKind::blur:
    case SegKind::title:
        return 3.0;
    }
    return 3.0;
}

double minimumLength(SegKind kind)
{
    // A zoom shorter than half a second is only a jolt.
    return kind == SegKind::zoom ? 0.5 : 0.2;
}

QString addedMessage(SegKind kind)
{
    switch (kind) {
    case SegKind::zoom:
        return L("Đã thêm zoom · bấm lên video để chọn chỗ phóng to");
    case SegKind::speed:
        return L("Chọn tốc độ cho đoạn cam ở thanh bên dưới");
    case SegKind::cut:
        return L("Đoạn đỏ sẽ bị cắt bỏ · kéo mép để chỉnh");
    case SegKind::blur:
        return L("Đã thêm làm mờ · kéo trên video để chọn vùng che");
    case SegKind::title:
        return L("Đã thêm chữ · gõ nội dung ở thanh bên dưới");
    }
    return {};
}

} // namespace vx

#include "clipboard/ClipKind.h"

#include "core/TextLookup.h"

const QList<ClipKind>& ClipKinds::allCases()
{
    static const QList<ClipKind> cases
        = {ClipKind::text, ClipKind::link, ClipKind::color, ClipKind::image, ClipKind::file};
    return cases;
}

QString ClipKinds::rawValue(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("text");
    case ClipKind::link:
        return QStringLiteral("link");
    case ClipKind::color:
        return QStringLiteral("color");
    case ClipKind::image:
        return QStringLiteral("image");
    case ClipKind::file:
        return QStringLiteral("file");
    }
    return {};
}

std::optional<ClipKind> ClipKinds::fromRawValue(const QString& raw)
{
    for (ClipKind kind : allCases()) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString ClipKinds::label(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return L("Văn bản");
    case ClipKind::link:
        return L("Liên kết");
    case ClipKind::color:
        return L("Màu");
    case ClipKind::image:
        return L("Hình ảnh");
    case ClipKind::file:
        return L("Tệp");
    }
    return {};
}

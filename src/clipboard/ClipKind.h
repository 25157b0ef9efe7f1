#pragma once

#include <QList>
#include <QString>
#include <optional>

// What a clip holds. The raw text is what clips.json stores and what the notch's "@"
// filter compares with.
enum class ClipKind { text, link, color, image, file };

namespace ClipKinds
{
const QList<ClipKind>& allCases();
QString rawValue(ClipKind kind);
// Only the five raw texts exactly.
std::optional<ClipKind> fromRawValue(const QString& raw);
// The localised name of the kind's filter chip.
QString label(ClipKind kind);
} // namespace ClipKinds

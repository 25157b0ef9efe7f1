#pragma once

#include <QList>
#include <QString>
#include <optional>

// The tabs of the expanded notch panel, in the order the tab bar shows them. The raw
// texts are the case names; debug commands name tabs with them.
enum class NotchTab { clipboard, pinned, notes, translate, capture, meeting };

namespace NotchTabs
{
const QList<NotchTab>& allCases();
QString rawValue(NotchTab tab);
// Only the six raw texts exactly.
std::optional<NotchTab> fromRawValue(const QString& raw);
// The localised title of the tab.
QString title(NotchTab tab);
} // namespace NotchTabs

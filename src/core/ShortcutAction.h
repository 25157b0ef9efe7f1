#pragma once

#include "core/KeyCombo.h"

#include <QList>
#include <QString>
#include <optional>

// The actions that have a global hot key. The order of allCases() is the order of
// registration and of the conflict search.
enum class ShortcutAction {
    translateSelection,
    clipboard,
    quickTranslate,
    captureArea,
    captureFull,
    record,
    captureText,
    captureBar,
    meeting,
};

namespace ShortcutActions
{
const QList<ShortcutAction>& allCases();
QString rawValue(ShortcutAction action);
// Only the nine raw texts exactly.
std::optional<ShortcutAction> fromRawValue(const QString& raw);
QString title(ShortcutAction action);
KeyCombo defaultCombo(ShortcutAction action);
// Where the action's combo is stored: "shortcut." and the raw value.
QString settingsKey(ShortcutAction action);
} // namespace ShortcutActions

#pragma once

#include "core/AppLanguage.h"
#include "platform/KeySymbols.h"

#include <QString>
#include <optional>

// One key combination: a keysym (letters in lower case) and KeyModifier bits. Stored as
// the two numbers in decimal joined by a colon, key first: Alt+D is "100:2048".
struct KeyCombo {
    quint32 keyCode = 0;
    quint32 modifiers = 0;

    bool operator==(const KeyCombo&) const = default;

    // Splits at every ":" (empty pieces dropped) and keeps the pieces that are unsigned
    // 32-bit decimal numbers; a combo only when exactly two remain.
    static std::optional<KeyCombo> fromString(const QString& text);
    QString storedText() const;

    // As people on Linux read shortcuts: "Ctrl+Alt+Shift+Super+D", in the interface
    // language or in `language`.
    QString display() const;
    QString display(AppLanguage language) const;
    // In key glyphs, "⌃⌥⇧⌘D": the form in which the interface texts name default shortcuts.
    QString glyphs() const;

    // F1 to F19: keys that make a hot key even without a modifier.
    static bool isFunctionKey(quint32 keyCode);
};

// The name of a key: F-keys and the named keys from fixed tables, a typed character in
// upper case, else the keysym's name, else "#" and the number.
QString keyName(quint32 keyCode);

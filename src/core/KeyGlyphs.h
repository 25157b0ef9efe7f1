#pragma once

#include "core/AppLanguage.h"

#include <QString>

// What ⌘ stands for in a text: inside our own windows it is Ctrl; for the global hot
// keys it is Super.
enum class CommandKey { ctrl, super };

// Rewrites the key glyphs of an interface text to the names Linux users know: a run of
// modifier glyphs with its key ("⇧⌘Z" → "Ctrl+Shift+Z", "⌘↩" → "Ctrl+Enter"), a glyph
// on its own ("Giữ ⌥ khi kéo" → "Giữ Alt khi kéo", "(⌫)" → "(Backspace)"), and a glyph
// joined to a word ("⌘-click" → "Ctrl-click"). Other text is left as it is.
// Key names are the interface language's own ("⇧ Umschalt" reads "Umschalt" in German), and a
// glyph with text of the language straight after it keeps no "+" ("⇧で" → "Shiftで").
QString keyGlyphsToNames(const QString& text, CommandKey command = CommandKey::ctrl);
QString keyGlyphsToNames(const QString& text, CommandKey command, AppLanguage language);

// A key combination as `language` writes it: the modifiers (KeyModifier bits) in the order
// Linux names them (Ctrl, Alt, Shift, Super), each by its name in that language, then the
// key, joined by "+": "Strg+Umschalt+Z" in German, "Ctrl+Shift+Z" in English.
QString keyComboText(quint32 modifiers, const QString& key, AppLanguage language);

// The text to show for an interface text that names keys: default hot keys rewritten to
// the user's current combos, then the remaining glyphs to their names.
QString displayText(const QString& text, CommandKey command = CommandKey::ctrl);

#pragma once

#include <QString>

// What ⌘ stands for in a text: inside our own windows it is Ctrl; for the global hot
// keys it is Super.
enum class CommandKey { ctrl, super };

// Rewrites the key glyphs of an interface text to the names Linux users know: a run of
// modifier glyphs with its key ("⇧⌘Z" → "Ctrl+Shift+Z", "⌘↩" → "Ctrl+Enter"), a glyph
// on its own ("Giữ ⌥ khi kéo" → "Giữ Alt khi kéo", "(⌫)" → "(Backspace)"), and a glyph
// joined to a word ("⌘-click" → "Ctrl-click"). Other text is left as it is.
QString keyGlyphsToNames(const QString& text, CommandKey command = CommandKey::ctrl);

// The text to show for an interface text that names keys: default hot keys rewritten to
// the user's current combos, then the remaining glyphs to their names.
QString displayText(const QString& text, CommandKey command = CommandKey::ctrl);

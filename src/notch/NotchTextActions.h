#pragma once

#include <QString>
#include <optional>

class NotchModel;
class Pasteboard;

// What the notes and translate tabs do with texts: read and write the clipboard as plain
// text, and hand a text to the translate tab.
namespace NotchTextActions
{

// The clipboard's plain text; nothing when it holds no text (an image, files) or an
// empty one.
std::optional<QString> pasteboardText(const Pasteboard& pasteboard);
// Replaces the clipboard's content with `text` as plain text.
void copyPlainText(Pasteboard& pasteboard, const QString& text);
// Switches the notch to its translate tab and translates `text` there.
void openInTranslateTab(NotchModel& model, const QString& text);
// `text` with `addition` at its end, on a line of its own unless `text` is empty or
// already ends a line.
QString appendedOnNewLine(const QString& text, const QString& addition);

} // namespace NotchTextActions

#pragma once

#include <QString>
#include <functional>
#include <optional>

class NotchModel;
class Pasteboard;
class QObject;

// What the notes and translate tabs do with texts: read and write the clipboard as plain
// text, and hand a text to the translate tab.
namespace NotchTextActions
{

using TextRead = std::function<void(const std::optional<QString>& text)>;
// Hands the clipboard's plain text to `done` unless `context` is gone by then; nothing when
// it holds no text (an image, files), an empty one, or its owner does not answer. Read
// away from the main thread, which never waits for another program.
void readPasteboardText(Pasteboard& pasteboard, QObject* context, TextRead done);
// Replaces the clipboard's content with `text` as plain text.
void copyPlainText(Pasteboard& pasteboard, const QString& text);
// Switches the notch to its translate tab and translates `text` there.
void openInTranslateTab(NotchModel& model, const QString& text);
// `text` with `addition` at its end, on a line of its own unless `text` is empty or
// already ends a line.
QString appendedOnNewLine(const QString& text, const QString& addition);

} // namespace NotchTextActions

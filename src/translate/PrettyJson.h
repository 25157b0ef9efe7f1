#pragma once

#include <QString>
#include <optional>

// The JSON document `text` (an object or an array at the top) written again for reading:
// two spaces per level, one member or element per line, " : " between a key and its value,
// keys in ascending order at every level, slashes and non-ASCII characters as they are.
// Numbers are written exactly as they were read, so no digit, sign or exponent of the
// copied text is lost. Nothing when the text is not such a document.
std::optional<QString> prettyJson(const QString& text);

#pragma once

#include <QString>

// Lengths as people count them: one character per grapheme cluster, so an emoji or a
// letter with combining marks counts once.
namespace TextCharacters
{
int count(const QString& text);
// The text up to its `n`-th character; the whole text when it is shorter.
QString first(const QString& text, int n);
} // namespace TextCharacters

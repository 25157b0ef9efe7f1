#pragma once

#include <QString>

// Full Unicode case mapping: one character may become several ("ß" → "SS"), a sigma at the
// end of a word lowers to "ς", and title-case letters ("ǅ") are used where they exist. The
// rules are the language-neutral ones, so a text converts the same whatever the user's
// locale.
QString upperCased(const QString& text);
QString lowerCased(const QString& text);
// Case folding for comparisons and identifiers: "Straße" folds to "strasse".
QString caseFolded(const QString& text);
// Every word (the runs between spaces, tabs and line ends) with its first character in
// title case and all the others lower case.
QString capitalizedWords(const QString& text);

#pragma once

#include "core/AppLanguage.h"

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

// Interface texts cased by the rules of the language they are written in: Turkish capitals
// "i" as "İ" and lowers "I" to "ı", Greek drops its accents in capitals. Labels shown in
// capitals, and texts set inside a sentence in lower case, go through these.
QString upperCasedIn(const QString& text, AppLanguage language);
QString lowerCasedIn(const QString& text, AppLanguage language);
// The same in the interface language of this process.
QString interfaceUpperCased(const QString& text);
QString interfaceLowerCased(const QString& text);
// `text` with its first character lowered in the interface language, as when a text that
// opens a sentence is set inside one ("Just now" → "just now").
QString withLowerFirstCharacter(const QString& text);

#pragma once

#include "core/AppLanguage.h"
#include "core/AppSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

// The languages a meeting channel can be transcribed in, in the order the pickers show
// them. Codes are language-REGION with a hyphen; names are each language's own.
const QList<Language>& speechLanguages();

// The table's entry for exactly that code; otherwise a language named by the display
// locale (the identifier itself when it has no name) with the globe as its flag.
Language speechLanguage(const QString& identifier, const QString& displayLocale = {});

// The speech language both channels start with: Vietnamese when the user reads it at
// all, else the first preferred language the table has, by region and then by language,
// else the interface language's.
QString defaultSpeechLocale(const QStringList& preferredLanguages, AppLanguage interfaceLanguage);
// The same for the desktop's preferred languages and this process's interface language.
QString defaultSpeechLocale();

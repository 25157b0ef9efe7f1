#pragma once

#include "core/AppLanguage.h"

#include <QTranslator>

class QObject;
class TextTables;

// Qt's own texts (file dialogs, standard buttons, message boxes, context menus) in the
// interface language, from the translations the system's Qt ships. Installs them in the
// application and answers the translator, owned by `parent`; null when the system has
// none for the language, and Qt's texts stay English.
QTranslator* installQtTexts(AppLanguage language, QObject* parent);

// The few texts of Qt's file dialogs (their labels, columns, buttons, the type of a folder
// and the computer's place) from the program's own tables, for the languages whose Qt
// catalogue lacks them (Vietnamese has none at all). Installed before Qt's catalogue, it
// answers only what that one leaves untranslated; other texts pass through.
class OwnQtTexts : public QTranslator
{
public:
    explicit OwnQtTexts(const TextTables& tables, QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText,
        const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    const TextTables& tables_;
};

// Qt's texts in the interface language: its own catalogue where it has one, the program's
// tables below it. The translators are owned by `parent`.
void installInterfaceQtTexts(const TextTables& tables, QObject* parent);

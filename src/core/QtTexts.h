#pragma once

#include "core/AppLanguage.h"

class QTranslator;
class QObject;

// Qt's own texts (file dialogs, standard buttons, message boxes, context menus) in the
// interface language, from the translations the system's Qt ships. Installs them in the
// application and answers the translator, owned by `parent`; null when the system has
// none for the language, and Qt's texts stay English.
QTranslator* installQtTexts(AppLanguage language, QObject* parent);

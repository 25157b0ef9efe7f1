#include "core/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator* installQtTexts(AppLanguage language, QObject* parent)
{
    // Vietnamese, Thai and Indonesian have no catalogue; English has one for Qt's plurals.
    auto* translator = new QTranslator(parent);
    // "qt" is the catalogue that gathers every module's texts (qtbase, qtmultimedia…).
    if (!translator->load(language.locale(), QStringLiteral("qt"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

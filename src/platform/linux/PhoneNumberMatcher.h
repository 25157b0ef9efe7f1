#pragma once

#include <QList>
#include <QString>
#include <utility>

// findPhoneNumbers() through libphonenumber; reached through the image analysis module.
QList<std::pair<qsizetype, qsizetype>> matchPhoneNumbers(
    const QString& text, const QString& region);

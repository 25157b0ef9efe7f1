#pragma once

#include <QList>
#include <QString>
#include <utility>

// Phone numbers written in running text, in any of the usual national and international
// forms. Numbers without a country code are read as numbers of `region` (an ISO 3166
// code such as "VN"); an empty region means the system locale's. Returns the (start,
// length) of each number in UTF-16 units of `text`, in order. Safe on any thread.
QList<std::pair<qsizetype, qsizetype>> findPhoneNumbers(
    const QString& text, const QString& region = QString());

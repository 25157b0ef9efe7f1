#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// One of the small text tools offered on clips: a named conversion of a whole text.
struct TextTransform {
    QString id; // short ASCII name, unique in the list
    QString title; // in the interface language
    // Nothing when the text cannot be converted (bad JSON, Base64 or percent escapes).
    std::function<std::optional<QString>(const QString&)> apply;

    // The nineteen tools in menu order; built at first use, titles in the interface
    // language of that moment.
    static const QList<TextTransform>& all();
};

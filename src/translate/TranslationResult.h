#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// One dictionary entry of an answer: a part of speech and its 1 to 10 terms.
struct DictEntry {
    QUuid id; // new for every parsed entry, so two parses of one answer differ
    QString pos;
    QStringList terms;

    bool operator==(const DictEntry&) const = default;
};

// One definition of an answer; `pos` is empty when its group names none.
struct Definition {
    QUuid id;
    QString pos;
    QString gloss;
    std::optional<QString> example;

    bool operator==(const Definition&) const = default;
};

// A translation as the views, the image editor and the meeting recorder receive it.
struct TranslationResult {
    QString source; // exactly as passed to the translator
    QString translated; // may be empty
    QString sourceLang; // detected by the service, else the requested source code
    QString targetLang;
    std::optional<QString> sourcePhonetic;
    std::optional<QString> targetPhonetic;
    QList<DictEntry> dictionary;
    QList<Definition> definitions;

    bool operator==(const TranslationResult&) const = default;

    // Whether the source is a single line of at most three space-separated words; only
    // such short phrases are spoken without being asked.
    bool isShortPhrase() const;
};

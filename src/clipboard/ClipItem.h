#pragma once

#include "clipboard/ClipKind.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// One entry of the clipboard history, passed around by value. Only the fields of its
// kind are set.
struct ClipItem {
    QUuid id{};
    ClipKind kind = ClipKind::text;
    // text, link, color: the copied string exactly as it was copied.
    std::optional<QString> text{};
    // image: the bare file name inside ClipboardStore::imagesDirectory(), never a path.
    std::optional<QString> imageFile{};
    // file: absolute paths, in clipboard order.
    std::optional<QStringList> filePaths{};
    // image: the recognised text, once recognition has found some.
    std::optional<QString> ocrText{};
    // Given by the user, or a recorded video's file name.
    std::optional<QString> title{};
    // "Velmoratix" when this program itself was in front.
    std::optional<QString> sourceAppName{};
    std::optional<QString> sourceBundleID{};
    // When it was captured or last copied back.
    QDateTime date{};
    bool pinned = false;
    qint64 byteSize = 0;
    qint64 copyCount = 1;

    bool operator==(const ClipItem&) const = default;

    // Clips with the same key hold the same content and are merged by the store.
    QString dedupeKey() const;
    // dedupeKey() == other.dedupeKey(), without building the keys: the store asks this
    // of every entry at each copy.
    bool hasSameKey(const ClipItem& other) const;
    // What the notch's search looks in: title, text, recognised text, paths and source.
    QString searchText() const;
    // The main text of the clip's card. With `atLeast`, a file list's names stop once that
    // many characters are there: the views show only the start of a list of many
    // thousand files.
    QString displayText(qsizetype atLeast = -1) const;
    // The card's second line: the size of images and files, else the character count.
    QString subtitle() const;

    // Absent fields are left out.
    QJsonObject toJson() const;
    // Nothing when a required key is missing, the kind is unknown or a value has the
    // wrong type.
    static std::optional<ClipItem> fromJson(const QJsonValue& value);
};

// The colour of a colour clip written as #rgb, #rrggbb or #rrggbbaa (the "#" optional);
// nothing for any other form, the functional notations included.
std::optional<QColor> colorFromHex(const QString& text);

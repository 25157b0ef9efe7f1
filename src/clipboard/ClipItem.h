#pragma once

#include "clipboard/ClipKind.h"
#include "core/SharedValue.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// A long text that the history keeps in a file of its own rather than in memory: the clip
// then holds only its start (see ClipItem::text).
struct TextAside {
    // The UTF-8 file, named after the SHA-256 of its bytes (hex).
    QString path{};
    // Characters of the whole text, as ClipItem::subtitle counts them, and its length in
    // UTF-16 units.
    int characters = 0;
    qsizetype length = 0;
    // The last characters of the whole text.
    QString end{};

    bool operator==(const TextAside&) const = default;
    // The hex SHA-256 of the text's UTF-8 bytes, which names its file.
    QString digest() const;
    // The whole text; nothing when the file is gone or cannot be read.
    std::optional<QString> read() const;
};

// One entry of the clipboard history, passed around by value. Only the fields of its
// kind are set.
struct ClipItem {
    // Texts from this many characters on may be put aside (see TextAside); their clip then
    // holds the first kHeldChars characters in `text`.
    static constexpr qsizetype kLongText = 64 * 1024;
    static constexpr qsizetype kHeldChars = 4096;

    QUuid id{};
    ClipKind kind = ClipKind::text;
    // text, link, color: the copied string exactly as it was copied, or only its start
    // when `aside` is set (fullText() reads the rest).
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
    // Set by the store once a long text lies in its own file. Never in clips.json, which
    // holds the whole text. Few clips have one: held apart, so that the others do not
    // carry its room.
    SharedValue<TextAside> aside{};

    bool operator==(const ClipItem&) const = default;

    // Clips with the same key hold the same content and are merged by the store.
    QString dedupeKey() const;
    // dedupeKey() == other.dedupeKey(), without building the keys: the store asks this
    // of every entry at each copy.
    bool hasSameKey(const ClipItem& other) const;
    // What the notch's search looks in: title, text, recognised text, paths and source.
    QString searchText() const;
    // The whole text: `text`, or the file of a text put aside, read now. The held start
    // when that file cannot be read.
    QString fullText() const;
    // Characters of a text, counted as the card's subtitle shows them. Any thread.
    static int characterCount(const QString& text);
    // The start that a clip keeps of a long text: kHeldChars characters, never half a
    // surrogate pair.
    static QString heldStart(const QString& text);
    // The hex SHA-256 of a text's UTF-8 bytes.
    static QString textDigest(const QString& text);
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

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// One of the user's short notes, kept in notes.json.
struct Note {
    QUuid id;
    QString body;
    // When the note was created or its body last changed.
    QDateTime updated;
    bool pinned = false;

    bool operator==(const Note&) const = default;

    // A new unpinned note with a fresh id, dated now; the caller puts it at the front of
    // NotesStore::notes() and calls scheduleSave().
    static Note make(const QString& body);

    // The list title: the first non-empty line, trimmed of blanks, at most 60 characters;
    // "New note" when there is none or it is blank.
    QString title() const;
    // The lines after the first non-empty one, joined by single blanks.
    QString preview() const;
    // The notes list order: pinned first, then the most recently changed.
    bool isOrderedBefore(const Note& other) const;

    QJsonObject toJson() const;
    // Nothing when a key is missing or has the wrong type.
    static std::optional<Note> fromJson(const QJsonValue& value);
};

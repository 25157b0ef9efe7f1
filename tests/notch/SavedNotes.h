#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// The bodies of the notes in a notes file as written, in stored order; nothing while
// the file does not exist.
inline QStringList savedNoteBodies(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList bodies;
    for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).array())
        bodies.append(v.toObject().value("body").toString());
    return bodies;
}

#include "video/ClickLog.h"

#include "core/AtomicFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace vx
{

QString clickLogPath(const QString& videoPath, const QString& dataFolder)
{
    const QFileInfo video(videoPath);
    const QByteArray digest
        = QCryptographicHash::hash(video.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
              .toHex()
              .left(16);
    return dataFolder + QStringLiteral("/clicks/") + video.completeBaseName() + QLatin1Char('-')
        + QString::fromLatin1(digest) + QStringLiteral(".json");
}

bool writeClickLog(const QString& path, const std::vector<ClickEvent>& clicks)
{
    QJsonArray array;
    for (const ClickEvent& click : clicks)
        array.append(click.toJson());
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return AtomicFile::write(path, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::vector<ClickEvent> readClickLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray())
        return {};
    std::vector<ClickEvent> clicks;
    for (const QJsonValue& value : doc.array()) {
        auto click = ClickEvent::fromJson(value);
        if (!click)
            return {};
        clicks.push_back(*click);
    }
    return clicks;
}

} // namespace vx

#include "video/ClickLog.h"

#include "core/AtomicFile.h"
#include "core/BackgroundJob.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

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

namespace
{
// How far the length a log gives may be from the movie's to count as the same movie.
constexpr double kDurationSlack = 0.25;
} // namespace

bool writeClickLog(const QString& path, const std::vector<ClickEvent>& clicks, double duration)
{
    QJsonArray array;
    for (const ClickEvent& click : clicks)
        array.append(click.toJson());
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QJsonObject log{{"duration", duration}, {"clicks", array}};
    return AtomicFile::write(path, QJsonDocument(log).toJson(QJsonDocument::Compact));
}

void writeClickLogLater(QObject* receiver, const QString& path, std::vector<ClickEvent> clicks,
    double duration, std::function<void(bool written)> done)
{
    BackgroundJob<bool>::run(
        receiver,
        [path, clicks = std::move(clicks), duration](
            JobControl&) { return writeClickLog(path, clicks, duration); },
        std::move(done));
}

ClickLogFile readClickLog(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    ClickLogFile damaged;
    damaged.unreadable = true;
    if (!file.open(QIODevice::ReadOnly))
        return damaged;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    ClickLogFile log;
    QJsonArray array = doc.array();
    if (doc.isObject()) {
        const QJsonValue duration = doc.object().value("duration");
        if (duration.isDouble())
            log.duration = duration.toDouble();
        array = doc.object().value("clicks").toArray();
    } else if (!doc.isArray()) {
        return damaged;
    }
    if (doc.isObject() && !doc.object().value("clicks").isArray())
        return damaged;
    for (const QJsonValue& value : array) {
        auto click = ClickEvent::fromJson(value);
        if (!click)
            return damaged;
        log.clicks.push_back(*click);
    }
    return log;
}

std::vector<ClickEvent> findClickLog(
    const QString& videoPath, const QString& dataFolder, double duration, bool* unreadable)
{
    const QString own = clickLogPath(videoPath, dataFolder);
    if (unreadable)
        *unreadable = false;
    if (QFile::exists(own)) {
        ClickLogFile log = readClickLog(own);
        if (unreadable)
            *unreadable = log.unreadable;
        return std::move(log.clicks);
    }
    const QFileInfo ownName(own);
    // The other logs of this name: the name, a dash, a digest of 16 hex digits.
    const QString base = QFileInfo(videoPath).completeBaseName();
    static const QRegularExpression digest(QStringLiteral("^-[0-9a-f]{16}\\.json$"));
    std::optional<ClickLogFile> found;
    for (const QString& name : ownName.dir().entryList({QStringLiteral("*.json")}, QDir::Files)) {
        if (!name.startsWith(base) || !digest.match(name.mid(base.size())).hasMatch())
            continue;
        ClickLogFile log = readClickLog(ownName.dir().filePath(name));
        if (!log.duration || std::abs(*log.duration - duration) > kDurationSlack)
            continue;
        if (found)
            return {};
        found = std::move(log);
    }
    return found ? found->clicks : std::vector<ClickEvent>{};
}

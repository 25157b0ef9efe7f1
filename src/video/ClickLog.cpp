#include "video/ClickLog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace vx
{

QString clickLogPath(const QString& videoPath, const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/clicks/") + QFileInfo(videoPath).completeBaseName()
        + QStringLiteral(".json");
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

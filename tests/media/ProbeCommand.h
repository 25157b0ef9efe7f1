#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace test
{

// What the ffprobe command reads in a movie: its "streams" and "format", plus the extra
// sections asked for (for instance {"-show_frames"}). Empty when it cannot read it.
inline QJsonObject probeCommand(const QString& path, const QStringList& extra = {})
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        QStringList{"-v", "error", "-show_streams", "-show_format", "-of", "json"} + extra
            + QStringList{path});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}

// The first stream of a kind ("video", "audio") in a probeCommand() answer.
inline QJsonObject streamOf(const QJsonObject& probe, const QString& kind)
{
    for (const QJsonValue& s : probe.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == kind)
            return s.toObject();
    return {};
}

} // namespace test

#pragma once

// A returning user's settings and clipboard history of `count` texts, written into a
// home before the program starts there, and the same texts for CopyQ.
#include "clipboard/ClipItem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStringList>
#include <QUuid>

namespace SeededHistory
{

// Texts of a few kinds and scripts; one in a hundred mentions a recipe, for searches.
inline QString clipText(int i)
{
    static const QStringList texts = {
        QStringLiteral("Meeting notes: move the launch to Thursday and tell the design team"),
        QStringLiteral("Bản dịch tiếng Việt của tài liệu hướng dẫn sử dụng, phiên bản thứ hai"),
        QStringLiteral("Straße und Café an der Ecke, geöffnet von acht bis zwanzig Uhr"),
        QStringLiteral("const auto result = std::ranges::find_if(items, predicate);"),
    };
    return texts[i % texts.size()] + QStringLiteral(" #%1").arg(i)
        + (i % 100 == 3 ? QStringLiteral(" Crème brûlée recipe") : QString());
}

// Onboarded, with room for `count` clips and, when `count` > 0, that many in the history.
inline bool write(const QDir& home, int count)
{
    home.mkpath(QStringLiteral("data/Velmoratix"));
    home.mkpath(QStringLiteral("config/Velmoratix"));
    {
        QSettings settings(home.filePath(QStringLiteral("config/Velmoratix/Velmoratix.conf")),
            QSettings::IniFormat);
        settings.setValue("onboarded", true);
        if (count > 0)
            settings.setValue("historyLimit", count);
    }
    if (count == 0)
        return true;
    QJsonArray clips;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 0; i < count; ++i) {
        ClipItem c{.id = QUuid::createUuid(),
            .text = clipText(i),
            .sourceAppName = QStringLiteral("Firefox"),
            .date = start.addSecs(count - i)};
        c.byteSize = c.text->toUtf8().size();
        clips.append(c.toJson());
    }
    QFile file(home.filePath(QStringLiteral("data/Velmoratix/clips.json")));
    return file.open(QIODevice::WriteOnly)
        && file.write(QJsonDocument(clips).toJson(QJsonDocument::Compact)) > 0;
}

} // namespace SeededHistory

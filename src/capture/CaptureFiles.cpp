#include "capture/CaptureFiles.h"

#include "core/TextLookup.h"

#include <QDir>
#include <QStandardPaths>

QString picturesFolder()
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                               .filePath(QStringLiteral("Velmoratix"));
    QDir().mkpath(folder);
    return folder;
}

QString moviesFolder()
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
                               .filePath(QStringLiteral("Velmoratix"));
    QDir().mkpath(folder);
    return folder;
}

QString timestampString(const QDateTime& when)
{
    return when.toString(L("yyyy-MM-dd 'lúc' HH.mm.ss"));
}

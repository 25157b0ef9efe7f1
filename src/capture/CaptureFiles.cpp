#include "capture/CaptureFiles.h"

#include "core/TextLookup.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

QString captureFolderPath(QStandardPaths::StandardLocation location)
{
    return QDir(QStandardPaths::writableLocation(location)).filePath(QStringLiteral("Velmoratix"));
}

QString captureFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = captureFolderPath(location);
    QDir().mkpath(folder);
    return folder;
}

QString picturesFolder()
{
    return captureFolder(QStandardPaths::PicturesLocation);
}

QString moviesFolder()
{
    return captureFolder(QStandardPaths::MoviesLocation);
}

QString timestampString(const QDateTime& when)
{
    return timestampString(when, TextTables::shared());
}

QString timestampString(const QDateTime& when, const TextTables& tables)
{
    // Full stops between the parts of the time: colons are awkward in file names.
    return QLocale().toString(when, tables.lookup(QStringLiteral("yyyy-MM-dd 'lúc' HH.mm.ss")));
}

QStringList recentCaptureFiles(const QStringList& folders, int limit)
{
    static const QStringList kExtensions = {QStringLiteral("png"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("mp4"), QStringLiteral("mov")};
    struct Entry {
        QString path;
        QDateTime modified; // invalid when unreadable
    };
    std::vector<Entry> entries;
    for (const QString& folder : folders) {
        // Hidden files count as well; subfolders are not entered.
        const QFileInfoList found = QDir(folder).entryInfoList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        // The listing's own order is the file system's; keep it stable by name so equal
        // times come out the same way every time.
        QFileInfoList sorted = found;
        std::sort(sorted.begin(), sorted.end(),
            [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
        for (const QFileInfo& info : sorted) {
            if (kExtensions.contains(info.suffix().toLower()))
                entries.push_back({info.filePath(), info.lastModified()});
        }
    }
    // Each time is read once, with the listing.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.modified.isValid() != b.modified.isValid())
            return a.modified.isValid();
        return a.modified > b.modified;
    });
    QStringList result;
    for (const Entry& entry : entries) {
        if (result.size() >= limit)
            break;
        result.append(entry.path);
    }
    return result;
}

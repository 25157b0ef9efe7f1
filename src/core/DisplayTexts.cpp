#include "core/DisplayTexts.h"

#include "core/CaseMapping.h"
#include "core/TextLookup.h"
#include "platform/DesktopEntries.h"
#include "platform/PictureFiles.h"

#include <QCache>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QPixmap>

namespace
{

// Linux has no memory-pressure eviction to lean on, so the cache is bounded by the
// bytes of its images instead: 64 MiB holds a few hundred card-sized previews.
constexpr qsizetype kThumbnailCacheBytes = 64 * 1024 * 1024;

QCache<QString, QImage>& thumbnailCache()
{
    static QCache<QString, QImage> cache(kThumbnailCacheBytes);
    return cache;
}

// Previews are also made on worker threads; the lock covers only the cache, not decoding.
QMutex& thumbnailCacheLock()
{
    static QMutex lock;
    return lock;
}

// An icon any program may name: a PNG goes through the reader that bounds what its chunks
// claim, as every other picture does; an icon larger than any icon is none.
QIcon iconFile(const QString& path)
{
    constexpr qint64 kLargestIconBytes = 16 * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestIconBytes)
        return {};
    if (!file.peek(8).startsWith("\x89PNG\r\n\x1a\n"))
        return QIcon(path);
    constexpr qint64 kLargestIconPixels = 4096 * 4096;
    const QImage image = openPicture(file.readAll(), kLargestIconPixels).image;
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

QImage cachedThumbnail(const QString& path)
{
    const QMutexLocker locked(&thumbnailCacheLock());
    const QImage* cached = thumbnailCache().object(path);
    return cached ? *cached : QImage();
}

QImage thumbnail(const QString& path, int maxPixelSize)
{
    if (QImage cached = cachedThumbnail(path); !cached.isNull())
        return cached;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read as the editor opens it: upright, and in sRGB from whatever profile the file
    // carries, the ones Qt cannot read included.
    QImage image = openPicture(file.readAll(), kLargestPicturePixels).image;
    if (image.isNull())
        return {};
    const int longest = 2 * maxPixelSize;
    if (image.width() > longest || image.height() > longest)
        image = image.scaled(longest, longest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(2.0);
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes());
    const QMutexLocker locked(&thumbnailCacheLock());
    thumbnailCache().insert(path, new QImage(image), cost);
    return image;
}

QPixmap appIcon(const QString& bundleID)
{
    if (bundleID.isEmpty())
        return {};
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(bundleID); it != cache.cend())
        return *it;

    const auto entry = DesktopEntries::shared().findByAppId(bundleID);
    if (!entry)
        return {};
    QIcon icon;
    if (QFileInfo(entry->icon).isAbsolute())
        icon = iconFile(entry->icon);
    else if (!entry->icon.isEmpty())
        icon = QIcon::fromTheme(entry->icon);
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    QPixmap pixmap = icon.pixmap(32, 32);
    if (pixmap.isNull()) {
        // No icon theme at all: a neutral square keeps rows aligned.
        pixmap = QPixmap(32, 32);
        pixmap.fill(Qt::transparent);
    }
    cache.insert(bundleID, pixmap);
    return pixmap;
}

QString relativeTimeText(const QDateTime& date, const QDateTime& now)
{
    const qint64 s = date.msecsTo(now) / 1000; // truncates toward zero
    if (s <= 9)
        return L("Vừa xong");
    if (s < 60)
        return L("%@ giây trước", s);
    if (s < 3600)
        return L("%@ phút trước", s / 60);
    if (s < 86400)
        return L("%@ giờ trước", s / 3600);
    if (s < 604800)
        return L("%@ ngày trước", s / 86400);
    return date.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString partOfSpeechLabel(const QString& tag)
{
    static const QHash<QString, const char*> labels = {
        {QStringLiteral("noun"), "Danh từ"},
        {QStringLiteral("verb"), "Động từ"},
        {QStringLiteral("adjective"), "Tính từ"},
        {QStringLiteral("adverb"), "Trạng từ"},
        {QStringLiteral("preposition"), "Giới từ"},
        {QStringLiteral("pronoun"), "Đại từ"},
        {QStringLiteral("conjunction"), "Liên từ"},
        {QStringLiteral("interjection"), "Thán từ"},
        {QStringLiteral("abbreviation"), "Viết tắt"},
        {QStringLiteral("phrase"), "Cụm từ"},
        {QStringLiteral("article"), "Mạo từ"},
        {QStringLiteral("prefix"), "Tiền tố"},
        {QStringLiteral("suffix"), "Hậu tố"},
        {QString(), "Khác"},
    };
    if (auto it = labels.constFind(tag.toLower()); it != labels.cend())
        return L(*it);

    // Unknown tags are shown as given, each word capitalised.
    return capitalizedWords(tag);
}

#include "videoeditor/sidepanel/PanelValues.h"

#include "video/TimeTexts.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <cmath>

namespace PanelValues
{

namespace
{

// Below any difference a slider or a typed value can make, above the error of one
// multiplication of a short decimal.
constexpr double kRoundingSlack = 1e-9;

bool isAudio(const QMimeType& type)
{
    if (type.name().startsWith(QLatin1String("audio/")))
        return true;
    for (const QString& parent : type.allAncestors())
        if (parent.startsWith(QLatin1String("audio/")))
            return true;
    return false;
}

} // namespace

int truncatedTimes(double value, double factor)
{
    const double scaled = value * factor;
    if (!std::isfinite(scaled))
        return 0;
    return int(std::trunc(scaled + (scaled < 0 ? -kRoundingSlack : kRoundingSlack)));
}

QString percent(double fraction)
{
    return QString::number(truncatedTimes(fraction, 100)) + u'%';
}

QString seconds(double value)
{
    return formatSeconds(value);
}

QString zoom(double scale)
{
    return formatScale(scale);
}

std::optional<QString> resolution(QSize pixels)
{
    // Not yet known is 0 × 0 here, or the invalid size.
    if (pixels.width() <= 0 && pixels.height() <= 0)
        return std::nullopt;
    return QStringLiteral("%1%2%3").arg(pixels.width()).arg(QChar(0x00D7)).arg(pixels.height());
}

double zoomPresetFor(double scale)
{
    return std::round(scale * 2) / 2;
}

double lengthAfter(const Segment& segment, double globalRate)
{
    return (segment.end - segment.start) / segment.rate / globalRate;
}

double previewStart(const Segment& segment, double trimStart)
{
    return std::max(trimStart, segment.start - 0.6);
}

QStringList audioFilePatterns()
{
    // A pattern another kind of file claims first (playlists, subtitles) would offer
    // files that a drop refuses.
    const QMimeDatabase types;
    QStringList patterns;
    for (const QMimeType& type : types.allMimeTypes())
        if (isAudio(type))
            for (const QString& pattern : type.globPatterns())
                if (isAudio(types.mimeTypeForFile(
                        QString(pattern).replace(u'*', u'x'), QMimeDatabase::MatchExtension)))
                    patterns += pattern;
    patterns.removeDuplicates();
    patterns.sort();
    return patterns;
}

std::optional<QString> firstAudioFile(const QList<QUrl>& urls)
{
    const QMimeDatabase types;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (isAudio(types.mimeTypeForFile(path, QMimeDatabase::MatchExtension)))
            return path;
    }
    return std::nullopt;
}

} // namespace PanelValues

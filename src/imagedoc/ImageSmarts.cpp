#include "imagedoc/ImageSmarts.h"

#include "core/OwnThread.h"
#include "platform/FaceDetector.h"
#include "platform/ForegroundSegmenter.h"
#include "platform/PhoneNumbers.h"

#include <QRegularExpression>
#include <QtDebug>
#include <algorithm>

namespace
{

// What a data detector would call links: web addresses and e-mail addresses.
const char* const kLinkPattern
    = R"((?:\b(?:https?|ftp)://|\bwww\.)[^\s<>"]*[^\s<>".,;:!?)\]])"
      R"(|\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)"
      R"(|\b(?:[A-Z0-9-]+\.)+(?:com|net|org|io|dev|app|info|edu|gov|vn|co|uk|de|fr|jp)\b)"
      R"((?:/[^\s<>"]*[^\s<>".,;:!?)\]])?)";

// E-mail addresses; digit runs of six characters or more (phone, card and account
// numbers); @handles; and the access tokens of widely used services: payment secret,
// publishable and restricted keys, AI service keys, code-hosting personal, OAuth and app
// tokens, team-chat bot, user, app and refresh tokens.
const char* const kPatterns[] = {
    R"([A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,})",
    R"(\b\d[\d \-.]{4,}\d\b)",
    R"((?<![\w])@[A-Za-z0-9_.]{3,})",
    R"(\b(?:sk|pk|rk|ghp|gho|ghu|ghs|ghr|github_pat|xoxb|xoxp|xoxa|xoxr|xapp)[-_][A-Za-z0-9_-]{8,})",
};

void appendMatches(const QRegularExpression& expression, const QString& text,
    QList<std::pair<qsizetype, qsizetype>>& ranges)
{
    if (!expression.isValid())
        return;
    QRegularExpressionMatchIterator it = expression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() > 0)
            ranges.append({match.capturedStart(), match.capturedLength()});
    }
}

} // namespace

QList<RecognizedLine> ImageSmarts::observations(
    const QImage& image, const std::shared_ptr<TextRecognizer>& engine, const Accurate& accurate)
{
    if (image.isNull() || !engine) {
        qWarning("Image analysis: no image to read");
        return {};
    }
    if (accurate.allowed) {
        const int waitMs = accurate.warm ? accurate.warmMs : accurate.coldMs;
        // A thread of its own rather than a pool's: a reading that hangs must not hold
        // a pool thread that other work waits for.
        const std::optional<std::optional<QList<RecognizedLine>>> read
            = OwnThread::within<std::optional<QList<RecognizedLine>>>(
                waitMs, [engine, image, finished = accurate.finished] {
                    auto lines = engine->recognizeLines(image, RecognitionLevel::accurate);
                    if (finished)
                        finished(lines.has_value());
                    return lines;
                });
        if (read && *read)
            return **read;
    }
    const std::optional<QList<RecognizedLine>> fast
        = engine->recognizeLines(image, RecognitionLevel::fast);
    if (!fast)
        qWarning("Image analysis: text recognition failed");
    return fast.value_or(QList<RecognizedLine>());
}

QList<ImageSmarts::Line> ImageSmarts::linesOf(const QList<RecognizedLine>& recognized)
{
    QList<Line> lines;
    for (const RecognizedLine& line : recognized) {
        const bool blank = std::all_of(
            line.text.cbegin(), line.text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
        if (!blank)
            lines.append({line.text, line.rect});
    }
    return lines;
}

QList<ImageSmarts::Line> ImageSmarts::lines(
    const QImage& image, const std::shared_ptr<TextRecognizer>& engine, const Accurate& accurate)
{
    return linesOf(observations(image, engine, accurate));
}

QList<std::pair<qsizetype, qsizetype>> ImageSmarts::sensitiveRanges(
    const QString& text, const QString& region)
{
    const auto options = QRegularExpression::CaseInsensitiveOption;
    QList<std::pair<qsizetype, qsizetype>> ranges;
    // First what a data detector reports, in the order of the text.
    QList<std::pair<qsizetype, qsizetype>> detected = findPhoneNumbers(text, region);
    appendMatches(QRegularExpression(QLatin1String(kLinkPattern), options), text, detected);
    std::stable_sort(detected.begin(), detected.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    ranges.append(detected);
    for (const char* pattern : kPatterns)
        appendMatches(QRegularExpression(QLatin1String(pattern), options), text, ranges);
    return ranges;
}

QList<QRectF> ImageSmarts::sensitiveRectsOf(
    const QList<RecognizedLine>& recognized, const QString& region)
{
    QList<QRectF> rects;
    for (const RecognizedLine& line : recognized) {
        for (const auto& [start, length] : sensitiveRanges(line.text, region)) {
            QRectF box;
            const qsizetype end = std::min(start + length, line.characterBoxes.size());
            for (qsizetype i = std::max<qsizetype>(start, 0); i < end; ++i)
                box = box.united(line.characterBoxes[i]);
            // A range the engine placed no character of is skipped.
            if (!box.isEmpty())
                rects.append(box.adjusted(-3, -3, 3, 3));
        }
    }
    return merged(std::move(rects));
}

QList<QRectF> ImageSmarts::sensitiveRects(
    const QImage& image, const std::shared_ptr<TextRecognizer>& engine, const Accurate& accurate)
{
    return sensitiveRectsOf(observations(image, engine, accurate));
}

QList<QRectF> ImageSmarts::merged(QList<QRectF> rects)
{
    std::stable_sort(rects.begin(), rects.end(),
        [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    QList<QRectF> kept;
    for (const QRectF& rect : rects) {
        const auto overlap = std::find_if(
            kept.begin(), kept.end(), [&](const QRectF& other) { return other.intersects(rect); });
        if (overlap != kept.end())
            *overlap = overlap->united(rect);
        else
            kept.append(rect);
    }
    return kept;
}

QRectF ImageSmarts::enlargedFace(const QRectF& face)
{
    const double dx = face.width() * 0.18;
    const double dy = face.height() * 0.25;
    return face.adjusted(-dx, -dy, dx, dy);
}

QList<QRectF> ImageSmarts::faceRects(const QImage& image, FaceDetector& detector)
{
    const std::optional<QList<QRect>> faces = detector.detect(image);
    if (!faces) {
        qWarning("Image analysis: face detection could not run");
        return {};
    }
    QList<QRectF> rects;
    for (const QRect& face : *faces)
        rects.append(enlargedFace(QRectF(face)));
    return rects;
}

std::optional<QImage> ImageSmarts::removeBackground(
    const QImage& image, ForegroundSegmenter& segmenter)
{
    if (image.isNull()) {
        qWarning("Image analysis: no image to cut out");
        return std::nullopt;
    }
    const std::optional<QImage> mask = segmenter.foregroundMask(image);
    if (!mask || mask->size() != image.size()) {
        qWarning("Image analysis: the foreground could not be found");
        return std::nullopt;
    }
    const QImage coverage = mask->convertToFormat(QImage::Format_Grayscale8);
    QImage cut = image.convertToFormat(QImage::Format_RGBA8888);
    bool any = false;
    for (int y = 0; y < cut.height(); ++y) {
        const uchar* keep = coverage.constScanLine(y);
        uchar* pixel = cut.scanLine(y);
        for (int x = 0; x < cut.width(); ++x) {
            pixel[4 * x + 3] = uchar(pixel[4 * x + 3] * keep[x] / 255);
            any = any || keep[x] >= 128;
        }
    }
    if (!any)
        return std::nullopt;
    return cut;
}

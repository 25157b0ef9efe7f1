#pragma once

#include "platform/TextRecognizer.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class FaceDetector;
class ForegroundSegmenter;

// The still-image analyses behind the image editor's one-click actions: the text lines
// with their boxes, the boxes of sensitive text, the faces, and the foreground cut out.
// Every call blocks its caller, so none runs on the GUI thread (ImageAnalysis runs them
// as background jobs). Rectangles are in pixels of the analysed image, origin top left.
class ImageSmarts
{
public:
    struct Line {
        QString text;
        QRectF rect;
    };

    // The accurate reading can hang, or take minutes to load its models after an update;
    // whether to try it and how long to wait for it is the state the clipboard's OCR keeps,
    // read on the GUI thread before the call.
    struct Accurate {
        bool allowed = true;
        bool warm = false;
        int warmMs = 10'000;
        int coldMs = 60'000;
        // Runs on the accurate reading's own thread when it ends, even after the caller
        // stopped waiting for it: true when it answered, false when it failed.
        std::function<void(bool answered)> finished;
    };

    // The recognised lines: accurate first, bounded by its wait, then fast. Empty when
    // both fail.
    static QList<RecognizedLine> observations(const QImage& image,
        const std::shared_ptr<TextRecognizer>& engine, const Accurate& accurate);
    // The lines with any text beyond spaces and tabs, in the engine's order.
    static QList<Line> lines(const QImage& image, const std::shared_ptr<TextRecognizer>& engine,
        const Accurate& accurate);
    // Boxes around links, phone numbers, e-mail addresses, long digit runs, @handles and
    // access tokens, each grown by 3 pixels, overlapping ones merged.
    static QList<QRectF> sensitiveRects(const QImage& image,
        const std::shared_ptr<TextRecognizer>& engine, const Accurate& accurate);
    // One box per face, grown to take in hair and chin.
    static QList<QRectF> faceRects(const QImage& image, FaceDetector& detector);
    // `image` with everything but its subject made transparent (RGBA, 8 bits, same size);
    // nothing when no subject is found or segmentation fails.
    static std::optional<QImage> removeBackground(
        const QImage& image, ForegroundSegmenter& segmenter);

    // The steps of the above, on their own.
    static QList<Line> linesOf(const QList<RecognizedLine>& recognized);
    // The (start, length) ranges of sensitive text in `text`: links and phone numbers
    // first, then each pattern's matches in turn. Phone numbers without a country code
    // are read as numbers of `region` (empty: the system's).
    static QList<std::pair<qsizetype, qsizetype>> sensitiveRanges(
        const QString& text, const QString& region = QString());
    static QList<QRectF> sensitiveRectsOf(
        const QList<RecognizedLine>& recognized, const QString& region = QString());
    // Sorted by left edge, each rectangle joins the first kept one it overlaps or is kept
    // itself; one pass only.
    static QList<QRectF> merged(QList<QRectF> rects);
    // 18 % of the width added left and right, 25 % of the height above and below.
    static QRectF enlargedFace(const QRectF& face);
};

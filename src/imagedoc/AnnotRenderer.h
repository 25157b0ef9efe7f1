#pragma once

#include "imagedoc/Annot.h"

#include <QImage>
#include <QPainterPath>
#include <QUuid>
#include <optional>
#include <vector>

class QPainter;

// The pictures annotations draw from: the document's base image and its two whole-image
// effect copies (either may be missing while it is made: the covers that need it are
// then filled grey, never left showing the picture).
struct AnnotSources {
    const QImage& base;
    const QImage* pixelated = nullptr;
    const QImage* blurred = nullptr;
};

// Draws annotations, for the canvas and for exported pictures alike, so both look the same.
// The painter's user space must be base-image pixels, origin top left. Keeps no state;
// calls on different inputs may run on different threads at once.
class AnnotRenderer
{
public:
    // Three layers: blurs and translation boxes, then one dimming for all spotlights, then
    // everything else; list order within a layer. The annotation with id skip is left out.
    static void render(QPainter& painter, const std::vector<Annot>& annots,
        const AnnotSources& sources, const std::optional<QUuid>& skip = {});
    // One annotation on its own; nothing of its state leaks to the next.
    static void draw(QPainter& painter, const Annot& annot, const AnnotSources& sources);

    // The base image with its annotations, at the base image's size; the backdrop is the
    // caller's. None for an empty base image.
    static std::optional<QImage> flatten(const QImage& base, const std::vector<Annot>& annots,
        const QImage* pixelated = nullptr, const QImage* blurred = nullptr);

    // Freehand strokes: quadratic curves through the midpoints of successive samples.
    static QPainterPath smoothPath(const std::vector<QPointF>& points);
    static void drawArrow(QPainter& painter, const Annot& annot);
    // Darkens everything but the rounded rectangles, which stay clear where exactly one
    // covers a pixel; all of them in one fill.
    static void spotlightDim(
        QPainter& painter, const std::vector<QRectF>& rects, const QSizeF& size);

    // The text of a translation box, as large as fits the rectangle's width on one line,
    // down to a floor; wrapped and centred vertically when it still does not fit.
    static void fitText(
        QPainter& painter, const QString& text, const QRectF& rect, const RGBA& color);
    static double fittedTextSize(const QString& text, const QRectF& rect);
    // The area a translation box paints: its rectangle grown by 8 % of its height.
    static QRectF translationBox(const QRectF& rect);
};

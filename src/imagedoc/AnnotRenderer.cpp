#include "imagedoc/AnnotRenderer.h"

#include "imagedoc/AnnotText.h"
#include "imagedoc/DropShadow.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace
{

QColor withAlpha(const RGBA& color, double alpha)
{
    QColor c = color.toQColor();
    c.setAlphaF(float(alpha));
    return c;
}

QColor black(double alpha)
{
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}

QPen roundPen(const QColor& color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The area a stroke of the path with the pen covers.
QPainterPath outlineOf(const QPainterPath& path, const QPen& pen)
{
    QPainterPathStroker stroker(pen);
    QPainterPath outline = stroker.createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

QRectF grown(const QRectF& r, double by)
{
    return r.adjusted(-by, -by, by, by);
}

QPainterPath roundedRect(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath ellipse(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(r);
    return path;
}

QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.addPolygon(QPolygonF({a, b, c}));
    path.closeSubpath();
    return path;
}

QPointF unit(double angle)
{
    return {std::cos(angle), std::sin(angle)};
}

// A picture laid over the whole base image, seen only inside path.
void fillWithPicture(QPainter& painter, const QPainterPath& path, const QImage& picture,
    const QSizeF& baseSize, const QTransform& extra = {})
{
    QBrush brush(picture);
    QTransform placement;
    if (picture.size() != baseSize.toSize() && !picture.isNull())
        placement.scale(baseSize.width() / picture.width(), baseSize.height() / picture.height());
    brush.setTransform(placement * extra);
    // The brush tiles; keep it on the picture itself.
    QPainterPath inside;
    inside.addRect(QRectF(QPointF(0, 0), baseSize));
    inside = extra.map(inside);
    painter.fillPath(path.intersected(inside), brush);
}

// Qt strokes nothing for a path of zero length; a stroke that never moved is a dot the
// shape of the pen's cap.
void strokeOrDot(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (path.elementCount() == 0 || path.length() > 0) {
        painter.strokePath(path, pen);
        return;
    }
    const double half = pen.widthF() / 2;
    const QPointF at = path.currentPosition();
    const QRectF dot(at - QPointF(half, half), QSizeF(2 * half, 2 * half));
    QPainterPath shape;
    if (pen.capStyle() == Qt::RoundCap)
        shape.addEllipse(dot);
    else if (pen.capStyle() == Qt::SquareCap)
        shape.addRect(dot);
    painter.fillPath(shape, pen.color());
}

void drawPen(QPainter& painter, const Annot& a)
{
    strokeOrDot(
        painter, AnnotRenderer::smoothPath(a.points), roundPen(a.color.toQColor(), a.width));
}

void drawHighlighter(QPainter& painter, const Annot& a)
{
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    const QPen pen(
        withAlpha(a.color, 0.4), 5 * a.width, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
    strokeOrDot(painter, AnnotRenderer::smoothPath(a.points), pen);
}

void drawShape(QPainter& painter, const Annot& a)
{
    const QRectF r = a.rect();
    const QPainterPath path
        = a.tool == AnnotTool::rect ? roundedRect(r, 1.5 * a.width) : ellipse(r);
    if (a.style == 1)
        painter.fillPath(path, withAlpha(a.color, 0.22));
    const QPen pen = roundPen(a.color.toQColor(), a.width);
    const DropShadow shadow{{0, 0}, 1.5 * a.width, black(0.25)};
    shadow.paint(painter, outlineOf(path, pen), [&](QPainter& p) { p.strokePath(path, pen); });
}

void drawLine(QPainter& painter, const Annot& a)
{
    QPainterPath path(a.first());
    path.lineTo(a.last());
    strokeOrDot(painter, path, roundPen(a.color.toQColor(), a.width));
}

void fillText(QPainter& painter, const TextLook& look, const QPointF& at)
{
    const TextBlock block = AnnotText::layout(look.string, look.fontSize, AnnotText::Weight::bold);
    const QPainterPath path = block.path.translated(at);
    const auto paint = [&](QPainter& p) {
        p.fillPath(path, look.foreground.toQColor());
        if (look.stroke)
            p.strokePath(path, roundPen(look.stroke->toQColor(), look.strokeWidth));
        block.paintColourGlyphs(p, at);
    };
    if (look.shadow) {
        const DropShadow shadow{{0, 0}, look.shadowBlur, look.shadow->toQColor()};
        shadow.paint(painter, path, paint);
    } else {
        paint(painter);
    }
}

void drawText(QPainter& painter, const Annot& a)
{
    if (a.style == 1) {
        const double f = 6 * a.width;
        const QRectF b = a.bounds();
        const bool large = f >= 14;
        const DropShadow shadow{
            large ? QPointF(0, 0.08 * f) : QPointF(0, 1.12), large ? 0.3 * f : 4.2, black(0.3)};
        const double t = std::min(0.2 * b.width(), large ? 0.7 * f : 9.8);
        QPainterPath bubble = roundedRect(b, 0.3 * b.height());
        bubble.addPath(triangle({b.left() + 0.35 * b.height(), b.bottom() - 1},
            {b.left() + 0.2 * b.height(), b.bottom() + 0.75 * t},
            {b.left() + 0.35 * b.height() + t, b.bottom() - 1}));
        bubble.setFillRule(Qt::WindingFill);
        shadow.paint(painter, bubble, [&](QPainter& p) { p.fillPath(bubble, a.color.toQColor()); });
    }
    fillText(painter, a.textLook(), a.first());
}

void drawCounter(QPainter& painter, const Annot& a)
{
    const double r = a.badgeRadius();
    const QPointF c = a.first();
    const QRectF badge(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath body = ellipse(badge);
    if (a.points.size() >= 2 && a.radius() > 1.2 * r) {
        const QPointF p1 = a.last();
        const double angle = std::atan2(p1.y() - c.y(), p1.x() - c.x());
        const double half = std::numbers::pi / 2;
        body.addPath(
            triangle(c + 0.55 * r * unit(angle + half), p1, c + 0.55 * r * unit(angle - half)));
    }
    body.setFillRule(Qt::WindingFill);
    const DropShadow shadow{{0, 0.1 * r}, 0.4 * r, black(0.35)};
    shadow.paint(painter, body, [&](QPainter& p) { p.fillPath(body, a.color.toQColor()); });

    const double inset = 0.06 * r;
    painter.strokePath(
        ellipse(badge.adjusted(inset, inset, -inset, -inset)), roundPen(Qt::white, 0.12 * r));

    const TextBlock number
        = AnnotText::layout(QString::number(a.number), 1.1 * r, AnnotText::Weight::heavy);
    const QPointF at = c - QPointF(number.size.width() / 2, number.size.height() / 2);
    painter.fillPath(number.path.translated(at), a.color.isLight() ? Qt::black : Qt::white);
}

void drawCovered(QPainter& painter, const Annot& a, const AnnotSources& sources)
{
    const QRectF q = a.rect();
    const QPainterPath path = roundedRect(q, std::min({6.0, q.width() / 2, q.height() / 2}));
    if (a.style == 2) {
        painter.fillPath(path, QColor::fromRgbF(0.07f, 0.07f, 0.07f, 1));
        return;
    }
    const QImage* copy = a.style == 1 ? sources.blurred : sources.pixelated;
    if (!copy || copy->isNull()) {
        // The copy is still being made: the cover hides what is under it meanwhile
        // rather than show it sharp for a moment.
        painter.fillPath(path, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1));
        return;
    }
    fillWithPicture(painter, path, *copy, sources.base.size());
}

void drawLens(QPainter& painter, const Annot& a, const AnnotSources& sources)
{
    const QPointF c = a.first();
    const double R = std::max(8.0, a.radius());
    const QRectF S(c.x() - R, c.y() - R, 2 * R, 2 * R);
    const double zoom = a.style == 1 ? 3 : 2;
    const QPainterPath lens = ellipse(S);

    const DropShadow shadow{{0, 0.04 * R}, 0.18 * R, black(0.45)};
    shadow.paint(painter, lens, [&](QPainter& p) { p.fillPath(lens, Qt::white); });

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform magnify = QTransform::fromTranslate(-c.x(), -c.y())
        * QTransform::fromScale(zoom, zoom) * QTransform::fromTranslate(c.x(), c.y());
    fillWithPicture(painter, lens, sources.base, sources.base.size(), magnify);
    painter.restore();

    const double k = std::max(0.05 * R, 3.0);
    painter.strokePath(lens, roundPen(Qt::white, k));
    painter.strokePath(
        ellipse(grown(S, k / 2)), roundPen(a.color.toQColor(), std::max(0.02 * R, 1.5)));
}

void drawTranslation(QPainter& painter, const Annot& a)
{
    const QRectF q = a.rect();
    const QRectF box = AnnotRenderer::translationBox(q);
    painter.fillPath(
        roundedRect(box, 0.15 * box.height()), a.fill ? a.fill->toQColor() : QColor(Qt::white));
    AnnotRenderer::fitText(painter, a.text, q, a.color);
}

constexpr AnnotText::Weight boxWeight = AnnotText::Weight::medium;

} // namespace

void AnnotRenderer::render(QPainter& painter, const std::vector<Annot>& annots,
    const AnnotSources& sources, const std::optional<QUuid>& skip)
{
    const auto shown = [&](const Annot& a) { return !skip || a.id != *skip; };
    const auto underneath = [](const Annot& a) {
        return a.tool == AnnotTool::blur || a.tool == AnnotTool::translation;
    };
    std::vector<QRectF> spotlights;
    for (const Annot& a : annots) {
        if (!shown(a))
            continue;
        if (underneath(a))
            draw(painter, a, sources);
        else if (a.tool == AnnotTool::spotlight)
            spotlights.push_back(a.rect());
    }
    if (!spotlights.empty())
        spotlightDim(painter, spotlights, sources.base.size());
    for (const Annot& a : annots) {
        if (shown(a) && !underneath(a) && a.tool != AnnotTool::spotlight)
            draw(painter, a, sources);
    }
}

void AnnotRenderer::draw(QPainter& painter, const Annot& a, const AnnotSources& sources)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (a.tool) {
    case AnnotTool::pen:
        drawPen(painter, a);
        break;
    case AnnotTool::highlighter:
        drawHighlighter(painter, a);
        break;
    case AnnotTool::rect:
    case AnnotTool::ellipse:
        drawShape(painter, a);
        break;
    case AnnotTool::arrow:
        drawArrow(painter, a);
        break;
    case AnnotTool::line:
        drawLine(painter, a);
        break;
    case AnnotTool::text:
        drawText(painter, a);
        break;
    case AnnotTool::counter:
        drawCounter(painter, a);
        break;
    case AnnotTool::blur:
        drawCovered(painter, a, sources);
        break;
    case AnnotTool::spotlight:
        spotlightDim(painter, {a.rect()}, sources.base.size());
        break;
    case AnnotTool::magnifier:
        drawLens(painter, a, sources);
        break;
    case AnnotTool::translation:
        drawTranslation(painter, a);
        break;
    case AnnotTool::select:
    case AnnotTool::crop:
    case AnnotTool::erase:
    case AnnotTool::picker:
        break;
    }
    painter.restore();
}

QPainterPath AnnotRenderer::smoothPath(const std::vector<QPointF>& points)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.quadTo(points[i - 1], (points[i - 1] + points[i]) / 2);
    path.lineTo(points.back());
    return path;
}

void AnnotRenderer::drawArrow(QPainter& painter, const Annot& a)
{
    const QPointF p0 = a.first();
    const QPointF p1 = a.last();
    const QPointF c = a.curveControl();
    const double length = QLineF(p0, p1).length();
    const double phi = std::numbers::pi / 7;
    const double h = std::min(0.6 * length, std::max(14.0, 4.5 * a.width));
    const QPointF o = a.style == 1 ? c : p0;
    const double theta = std::atan2(p1.y() - o.y(), p1.x() - o.x());

    const auto head = [&](QPointF tip, double angle) {
        return triangle(tip, tip - h * unit(angle - phi), tip - h * unit(angle + phi));
    };
    QPainterPath heads = head(p1, theta);
    const QPointF end = p1 - 0.8 * h * unit(theta);
    QPainterPath shaft;
    if (a.style == 2) {
        const double back = std::atan2(p0.y() - p1.y(), p0.x() - p1.x());
        heads.addPath(head(p0, back));
        shaft.moveTo(p0 - 0.8 * h * unit(back));
        shaft.lineTo(end);
    } else if (a.style == 1) {
        shaft.moveTo(p0);
        shaft.quadTo(c, end);
    } else {
        shaft.moveTo(p0);
        shaft.lineTo(end);
    }
    heads.setFillRule(Qt::WindingFill);

    const QPen pen = roundPen(a.color.toQColor(), a.width);
    QPainterPath covered = outlineOf(shaft, pen);
    covered.addPath(heads);
    const DropShadow shadow{{0, 0}, 1.5 * a.width, black(0.3)};
    shadow.paint(painter, covered, [&](QPainter& p) {
        p.fillPath(heads, a.color.toQColor());
        strokeOrDot(p, shaft, pen);
    });
}

void AnnotRenderer::spotlightDim(
    QPainter& painter, const std::vector<QRectF>& rects, const QSizeF& size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(QPointF(0, 0), size));
    for (const QRectF& r : rects) {
        const double radius = 0.12 * std::min(r.width(), r.height());
        path.addRoundedRect(r, radius, radius);
    }
    painter.fillPath(path, black(0.6));
    painter.restore();
}

double AnnotRenderer::fittedTextSize(const QString& text, const QRectF& q)
{
    double size = 0.78 * q.height();
    const double floor = std::max(7.0, 0.4 * q.height());
    // One line's width grows in proportion to the size, so one measurement serves every step.
    const double widthPerPixel = AnnotText::measure(text, 1, boxWeight).width();
    while (size > floor) {
        if (widthPerPixel * size <= 1.02 * q.width())
            break;
        size -= 0.5;
    }
    return size;
}

void AnnotRenderer::fitText(
    QPainter& painter, const QString& text, const QRectF& q, const RGBA& color)
{
    const double size = fittedTextSize(text, q);
    TextBlock block = AnnotText::layout(text, size, boxWeight);
    if (block.size.width() > 1.05 * q.width())
        block = AnnotText::layout(text, size, boxWeight, 1.05 * q.width());
    const QPointF at(q.left(), q.center().y() - block.size.height() / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(block.path.translated(at), color.toQColor());
    block.paintColourGlyphs(painter, at);
    painter.restore();
}

QRectF AnnotRenderer::translationBox(const QRectF& q)
{
    return grown(q, 0.08 * q.height());
}

std::optional<QImage> AnnotRenderer::flatten(const QImage& base, const std::vector<Annot>& annots,
    const QImage* pixelated, const QImage* blurred)
{
    if (base.isNull())
        return std::nullopt;
    // The base over a clear picture is the base itself: copy it rather than paint it. One
    // with straight alpha is drawn on as it is, so that the pixels the annotations leave
    // alone keep every level: premultiplied, a half-transparent colour comes back rounded.
    const bool straight = base.hasAlphaChannel()
        && base.pixelFormat().premultiplied() == QPixelFormat::NotPremultiplied;
    QImage out = base.convertToFormat(
        straight ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    QPainter painter(&out);
    if (!painter.isActive())
        return std::nullopt;
    render(painter, annots, AnnotSources{base, pixelated, blurred});
    painter.end();
    return out;
}

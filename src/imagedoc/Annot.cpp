#include "imagedoc/Annot.h"

#include <QLineF>
#include <algorithm>

QPointF Annot::first() const
{
    return points.empty() ? QPointF() : points.front();
}

QPointF Annot::last() const
{
    return points.empty() ? QPointF() : points.back();
}

QRectF Annot::rect() const
{
    if (points.empty())
        return {};
    const QPointF p0 = first();
    const QPointF p1 = last();
    return {QPointF(std::min(p0.x(), p1.x()), std::min(p0.y(), p1.y())),
        QPointF(std::max(p0.x(), p1.x()), std::max(p0.y(), p1.y()))};
}

double Annot::radius() const
{
    return points.empty() ? 0 : QLineF(first(), last()).length();
}

Annot Annot::moved(double dx, double dy) const
{
    Annot copy = *this;
    for (QPointF& p : copy.points)
        p += QPointF(dx, dy);
    return copy;
}

double Annot::textFontSize() const
{
    return std::max(14.0, 6 * width);
}

double Annot::badgeRadius() const
{
    return std::max(14.0, 4.5 * width);
}

QPointF Annot::curveControl() const
{
    const QPointF p0 = first();
    const QPointF p1 = last();
    const QPointF m = (p0 + p1) / 2;
    const QPointF d = p1 - p0;
    return {m.x() + 0.3 * d.y(), m.y() - 0.3 * d.x()};
}

TextLook Annot::textLook() const
{
    static const RGBA black{0, 0, 0, 1};
    static const RGBA white{1, 1, 1, 1};
    TextLook look;
    look.fontSize = textFontSize();
    look.string = text.isEmpty() ? QStringLiteral(" ") : text;
    const RGBA contrast = color.isLight() ? black : white;
    switch (style) {
    case 1: // the bubble behind carries the colour
        look.foreground = contrast;
        break;
    case 2:
        look.foreground = color;
        look.stroke = contrast;
        look.strokeWidth = 0.04 * look.fontSize;
        break;
    default:
        look.foreground = color;
        look.shadow = RGBA{contrast.r, contrast.g, contrast.b, 0.85};
        look.shadowBlur = 0.12 * look.fontSize;
        break;
    }
    return look;
}

QRectF Annot::bounds() const
{
    switch (tool) {
    case AnnotTool::pen:
    case AnnotTool::highlighter: {
        if (points.empty())
            return QRectF().adjusted(-2 * width, -2 * width, 2 * width, 2 * width);
        const auto [minX, maxX] = std::minmax_element(
            points.begin(), points.end(), [](auto a, auto b) { return a.x() < b.x(); });
        const auto [minY, maxY] = std::minmax_element(
            points.begin(), points.end(), [](auto a, auto b) { return a.y() < b.y(); });
        const QRectF box(QPointF(minX->x(), minY->y()), QPointF(maxX->x(), maxY->y()));
        return box.adjusted(-2 * width, -2 * width, 2 * width, 2 * width);
    }
    case AnnotTool::arrow:
        if (style == 1) {
            const QPointF c = curveControl();
            const QRectF r = rect();
            const QRectF box(QPointF(std::min(r.left(), c.x()), std::min(r.top(), c.y())),
                QPointF(std::max(r.right(), c.x()), std::max(r.bottom(), c.y())));
            return box.adjusted(-3 * width, -3 * width, 3 * width, 3 * width);
        }
        break;
    case AnnotTool::text: {
        const TextLook look = textLook();
        const QSizeF size = AnnotText::measure(look.string, look.fontSize, AnnotText::Weight::bold);
        const QRectF box(first(), QSizeF(std::max(30.0, size.width()), size.height()));
        if (style != 1)
            return box;
        const double f = look.fontSize;
        return box.adjusted(-0.55 * f, -0.3 * f, 0.55 * f, 0.3 * f);
    }
    case AnnotTool::counter: {
        const double r = badgeRadius();
        const QPointF c = first();
        const QRectF badge(c.x() - r, c.y() - r, 2 * r, 2 * r);
        if (points.size() < 2)
            return badge;
        const QPointF tip = last();
        return badge.united(QRectF(tip.x() - 4, tip.y() - 4, 8, 8));
    }
    case AnnotTool::magnifier: {
        const double r = radius();
        const QPointF c = first();
        return {c.x() - r, c.y() - r, 2 * r, 2 * r};
    }
    default:
        break;
    }
    return rect().adjusted(-width, -width, width, width);
}

#pragma once

#include "imagedoc/AnnotText.h"
#include "imagedoc/AnnotTool.h"
#include "media/RGBA.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

// How a text annotation's string looks: size, colours and the shadow or outline of its style.
struct TextLook {
    QString string;
    // Bold, this many pixels high.
    double fontSize = 0;
    RGBA foreground;
    // Outlined style: the glyphs are filled, then stroked this wide in this colour.
    std::optional<RGBA> stroke;
    double strokeWidth = 0;
    // Shadowed style: a glow behind the glyphs, no offset.
    std::optional<RGBA> shadow;
    double shadowBlur = 0;
};

// One thing drawn on a picture. Coordinates, widths and sizes are pixels of the document's
// base image, origin top left, y down. Copied and compared as a whole value.
struct Annot {
    QUuid id = QUuid::createUuid();
    AnnotTool tool = AnnotTool::pen;
    // Pen and highlighter: every sampled point. Other tools use only the first and last.
    std::vector<QPointF> points;
    RGBA color{};
    double width = 4;
    QString text;
    int number = 0;
    int style = 0;
    // Background of a translation box; none means white.
    std::optional<RGBA> fill;

    bool operator==(const Annot&) const = default;

    // The first and the last point, (0, 0) when there are none.
    QPointF first() const;
    QPointF last() const;

    // Spanned by the first and last points.
    QRectF rect() const;
    double radius() const;
    Annot moved(double dx, double dy) const;
    // The area the annotation covers as drawn, for selection and hit testing.
    QRectF bounds() const;

    // Text annotations: font size max(14, 6 × width) and the look of their style.
    double textFontSize() const;
    TextLook textLook() const;
    // Counter badges: the radius of the disc.
    double badgeRadius() const;
    // Curved arrows bend through this control point.
    QPointF curveControl() const;
};

#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// A glyph that has colours of its own (an emoji) and no outline: its picture, drawn into
// `rect`.
struct ColourGlyph {
    QImage image;
    QRectF rect;
};

// Text laid out as glyph outlines, and pictures for the glyphs that have none: top-left
// corner at (0, 0), in pixels.
struct TextBlock {
    QPainterPath path;
    QList<ColourGlyph> colourGlyphs;
    // Widest line's advance by the sum of the line heights.
    QSizeF size;

    // Draws the colour glyphs with the block's top-left corner at `at`; the outlines are
    // the caller's to fill in its own colours.
    void paintColourGlyphs(QPainter& painter, const QPointF& at) const;
};

// Annotation text is measured and drawn in one font shipped with the program's packages
// (DejaVu Sans), loaded from its file, and turned into outlines, so a picture looks the
// same and hit-tests the same on every machine whatever fonts or screen it has.
class AnnotText
{
public:
    enum class Weight { regular, medium, bold, heavy };

    // One line per line break; with wrapWidth > 0 lines also wrap at word boundaries (or
    // inside a word that is wider than the line on its own). pixelSize may have fractions.
    static TextBlock layout(
        const QString& text, double pixelSize, Weight weight, double wrapWidth = 0);
    static QSizeF measure(
        const QString& text, double pixelSize, Weight weight, double wrapWidth = 0);

    // The family in use: the pinned one, or the default font's when its file is missing.
    static QString family();
    // The annotation font at `pixelSize` pixels on a device of `dotsPerInch`, unhinted so
    // that it measures in proportion to its size. Whatever shows annotation text, the
    // renderer or the field it is typed in, takes its font from here, so the letters it
    // lacks (CJK, some marks) fall back to the same fonts everywhere. Every property is
    // set: a widget's own font adds nothing to it.
    static QFont font(Weight weight, double pixelSize, double dotsPerInch = 96);
};

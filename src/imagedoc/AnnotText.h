#pragma once

#include <QPainterPath>
#include <QSizeF>
#include <QString>

// Text laid out as glyph outlines: top-left corner at (0, 0), in pixels.
struct TextBlock {
    QPainterPath path;
    // Widest line's advance by the sum of the line heights.
    QSizeF size;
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
};

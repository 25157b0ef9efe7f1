#include "imagedoc/AnnotText.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QtDebug>
#include <algorithm>
#include <limits>

namespace
{

// Text is laid out once at this size and scaled: unhinted outlines and advances grow in
// proportion, and only four font engines per thread are ever made, however many sizes
// the annotations and the translation boxes' fitting ask for.
constexpr double referenceSize = 100;

// Fonts are sized in points; on a device of exactly 96 dots per inch a point is 4/3 of a
// pixel whatever screen the program runs on. QImage rounds its 3780 dots per metre to 96.
const QImage& metricsDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

QString loadPinnedFamily()
{
    const char* files[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    };
    QString family;
    for (const char* file : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            qWarning("Annotation font %s could not be loaded; text falls back to the default font",
                file);
            continue;
        }
        family = families.first();
    }
    return family.isEmpty() ? QFont().family() : family;
}

QFont referenceFont(AnnotText::Weight weight)
{
    return QFont(AnnotText::font(weight, referenceSize), &metricsDevice());
}

void layOut(QTextLayout& layout, double wrapWidth)
{
    QTextOption option;
    option.setWrapMode(
        wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const double lineWidth = wrapWidth > 0 ? wrapWidth : std::numeric_limits<float>::max() / 4;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

QSizeF sizeOf(const QTextLayout& layout)
{
    double width = 0;
    double height = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        width = std::max(width, double(line.horizontalAdvance()));
        height += line.height();
    }
    return {width, height};
}

QString withLineSeparators(QString text)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Glyph outlines at the reference size, per font (fallback fonts included) and glyph. One
// cache per thread, so threads never wait for each other.
QHash<quint32, QPainterPath>& outlinesOf(const QRawFont& font)
{
    thread_local QHash<QString, QHash<quint32, QPainterPath>> cache;
    return cache[font.familyName() + QLatin1Char('/') + font.styleName() + QLatin1Char('/')
        + QString::number(font.weight())];
}

// Colour glyphs are drawn once at this many times the reference size and scaled down,
// so that large text keeps them sharp.
constexpr double colourOversampling = 2;

QString fontKey(const QRawFont& font)
{
    return font.familyName() + QLatin1Char('/') + font.styleName() + QLatin1Char('/')
        + QString::number(font.weight());
}

// Whether the font draws its glyphs as pictures (colour emoji). Such a font is never
// asked for outlines or advances through the layout's own handle: FreeType's engine for a
// bitmap font is shared by every layout, and those calls change the advance it gives the
// next one, so the same text would be laid out wider or narrower from one render to the
// next.
bool isColourFont(const QRawFont& font)
{
    thread_local QHash<QString, bool> known;
    const QString key = fontKey(font);
    const auto found = known.constFind(key);
    if (found != known.cend())
        return *found;
    // The location tables are small; the pictures' own would be copied whole.
    const bool colour = !font.fontTable("CBLC").isEmpty() || !font.fontTable("sbix").isEmpty()
        || !font.fontTable("COLR").isEmpty();
    known.insert(key, colour);
    return colour;
}

// The picture of a colour glyph at the reference size times the oversampling, and where it
// goes relative to the glyph's origin at the reference size: a box of the em around it,
// with room on every side. Drawn through a font made anew for the purpose, at a size of
// its own, so the layout's handle stays untouched. Per font and glyph, per thread.
struct GlyphPicture {
    QImage image;
    QRectF rect;
};

GlyphPicture pictureOf(const QRawFont& font, quint32 glyph)
{
    thread_local QHash<QString, QHash<quint32, GlyphPicture>> cache;
    QHash<quint32, GlyphPicture>& pictures = cache[fontKey(font)];
    const auto found = pictures.constFind(glyph);
    if (found != pictures.cend())
        return *found;
    QFont drawn(font.familyName());
    drawn.setStyleName(font.styleName());
    drawn.setPixelSize(int(referenceSize * colourOversampling));
    QGlyphRun run;
    run.setRawFont(QRawFont::fromFont(drawn));
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(0, 0)});
    const QRectF rect(
        -0.1 * referenceSize, -1.2 * referenceSize, 1.6 * referenceSize, 1.7 * referenceSize);
    QImage image((rect.size() * colourOversampling).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawGlyphRun(-rect.topLeft() * colourOversampling, run);
    painter.end();
    const GlyphPicture picture{image, rect};
    pictures.insert(glyph, picture);
    return picture;
}

} // namespace

void TextBlock::paintColourGlyphs(QPainter& painter, const QPointF& at) const
{
    if (colourGlyphs.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const ColourGlyph& glyph : colourGlyphs)
        painter.drawImage(glyph.rect.translated(at), glyph.image);
    painter.restore();
}

QString AnnotText::family()
{
    static const QString pinned = loadPinnedFamily();
    return pinned;
}

QFont AnnotText::font(Weight weight, double pixelSize, double dotsPerInch)
{
    static const QFont::Weight weights[]
        = {QFont::Normal, QFont::Medium, QFont::Bold, QFont::Black};
    QFont font(family());
    // Point sizes keep fractions where pixel sizes do not.
    font.setPointSizeF(pixelSize * 72.0 / dotsPerInch);
    font.setWeight(weights[int(weight)]);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

QSizeF AnnotText::measure(const QString& text, double pixelSize, Weight weight, double wrapWidth)
{
    const double k = pixelSize / referenceSize;
    QTextLayout layout(withLineSeparators(text), referenceFont(weight), &metricsDevice());
    layOut(layout, k > 0 ? wrapWidth / k : wrapWidth);
    return sizeOf(layout) * k;
}

TextBlock AnnotText::layout(const QString& text, double pixelSize, Weight weight, double wrapWidth)
{
    const double k = pixelSize / referenceSize;
    QTextLayout layout(withLineSeparators(text), referenceFont(weight), &metricsDevice());
    layOut(layout, k > 0 ? wrapWidth / k : wrapWidth);
    TextBlock block;
    block.size = sizeOf(layout) * k;
    QPainterPath path;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        // A colour emoji has pictures, not outlines.
        if (isColourFont(raw)) {
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const GlyphPicture picture = pictureOf(raw, glyphs[i]);
                const QRectF at = picture.rect.translated(positions[i]);
                block.colourGlyphs.append({picture.image, QRectF(at.topLeft() * k, at.size() * k)});
            }
            continue;
        }
        QHash<quint32, QPainterPath>& outlines = outlinesOf(raw);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            auto it = outlines.find(glyphs[i]);
            if (it == outlines.end())
                it = outlines.insert(glyphs[i], raw.pathForGlyph(glyphs[i]));
            path.addPath(it->translated(positions[i]));
        }
    }
    path.setFillRule(Qt::WindingFill);
    block.path = QTransform::fromScale(k, k).map(path);
    return block;
}

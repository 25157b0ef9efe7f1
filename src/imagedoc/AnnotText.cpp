#include "imagedoc/AnnotText.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QtDebug>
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
    static const QFont::Weight weights[]
        = {QFont::Normal, QFont::Medium, QFont::Bold, QFont::Black};
    QFont font(AnnotText::family());
    font.setPointSizeF(referenceSize * 72.0 / 96.0);
    font.setWeight(weights[int(weight)]);
    font.setHintingPreference(QFont::PreferNoHinting);
    return QFont(font, &metricsDevice());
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

} // namespace

QString AnnotText::family()
{
    static const QString pinned = loadPinnedFamily();
    return pinned;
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
        QHash<quint32, QPainterPath>& outlines = outlinesOf(raw);
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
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

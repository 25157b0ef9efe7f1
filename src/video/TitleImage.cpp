#include "video/TitleImage.h"

#include "media/GaussianBlur.h"
#include "video/FrameEffects.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <charconv>
#include <cmath>

namespace
{

// 72 dots per inch, so that a font's point size is its size in pixels on the picture.
constexpr int kDotsPerMeter = 2835;

QString titleFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.front();
    }();
    return family;
}

// Numbers as the shortest text that reads back as the same double, always with a point
// or an exponent: 1 → "1.0", 1920 → "1920.0", 0.75 → "0.75".
QString shortest(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc())
        return QString::number(value);
    QString out = QString::fromLatin1(text, int(end - text));
    if (std::isfinite(value) && !out.contains(u'.') && !out.contains(u'e'))
        out += QStringLiteral(".0");
    return out;
}

QImage blankPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    image.fill(Qt::transparent);
    return image;
}

// A soft black copy of whatever `draw` paints, `drop` pixels lower: how a title casts its
// shadow. A shadow's blur is about twice its gaussian sigma.
void castShadow(QPainter& onto, QSize size, double drop, double blur, double alpha,
    const std::function<void(QPainter&)>& draw)
{
    QImage layer = blankPicture(size.width(), size.height());
    if (layer.isNull())
        return;
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, drop);
    draw(painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.resetTransform();
    painter.fillRect(layer.rect(), QColor::fromRgbF(0, 0, 0, float(alpha)));
    painter.end();
    gaussianBlurInPlace(layer, blur / 2);
    onto.drawImage(0, 0, layer);
}

} // namespace

TitleColors titleColors(int style)
{
    switch (style) {
    case 1:
        return {Qt::white, std::nullopt};
    case 2:
        return {QColor::fromRgbF(0.08f, 0.08f, 0.08f), QColor::fromRgbF(1, 1, 1, 0.95f)};
    case 3:
        return {QColor::fromRgbF(0.05f, 0.05f, 0.05f), QColor::fromRgbF(1.0f, 0.84f, 0.10f)};
    default:
        return {Qt::white, QColor::fromRgbF(0, 0, 0, 0.68f)};
    }
}

double titleFontSize(double frameHeight, double titleSize)
{
    return std::max(frameHeight * 0.05 * titleSize, 14.0);
}

QFont titleFont(double size)
{
    QFont font(titleFamily());
    font.setWeight(QFont::Bold);
    font.setPointSizeF(size);
    return font;
}

QImage titleImage(const Segment& title, QSize frame)
{
    if (title.text.isEmpty())
        return {};
    const double fs = titleFontSize(frame.height(), title.titleSize);
    const QFont font = titleFont(fs);
    const TitleColors colors = titleColors(title.titleStyle);

    QImage probe = blankPicture(1, 1);
    if (probe.isNull())
        return {};
    const QFontMetricsF metrics(font, &probe);
    const double w = metrics.horizontalAdvance(title.text);
    const double ascent = metrics.ascent();
    const double descent = metrics.descent();

    const double margin = 0.4 * fs;
    const double padX = 0.7 * fs;
    const double padY = 0.38 * fs;
    const double pillW = w + 2 * padX;
    const double pillH = ascent + descent + 2 * padY;
    const int width = int(std::ceil(pillW + 2 * margin));
    const int height = int(std::ceil(pillH + 2 * margin));
    if (width <= 0 || height <= 0)
        return {};
    QImage image = blankPicture(width, height);
    if (image.isNull())
        return {};

    // The layout counts from the picture's bottom-left corner.
    const QRectF pill = toImageRect(QRectF(margin, margin, pillW, pillH), height);
    const QPointF baseline
        = toImageRect(QRectF(margin + padX, margin + padY + descent, 0, 0), height).topLeft();
    QPainterPath pillPath;
    pillPath.addRoundedRect(pill, 0.32 * pillH, 0.32 * pillH);
    const auto drawText = [&](QPainter& painter) {
        painter.setFont(font);
        painter.setPen(colors.text);
        painter.drawText(baseline, title.text);
    };

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (colors.pill) {
        castShadow(painter, image.size(), 0.06 * fs, 0.3 * fs, 0.35,
            [&](QPainter& p) { p.fillPath(pillPath, Qt::black); });
        painter.fillPath(pillPath, *colors.pill);
    } else {
        castShadow(painter, image.size(), 0.04 * fs, 0.25 * fs, 0.85, drawText);
    }
    drawText(painter);
    painter.end();
    return image;
}

QString titleKey(const Segment& title, QSize frame)
{
    return title.text + u'|' + shortest(title.titleSize) + u'|' + QString::number(title.titleStyle)
        + u'|' + shortest(frame.width()) + u'x' + shortest(frame.height());
}

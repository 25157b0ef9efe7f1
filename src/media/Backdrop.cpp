#include "media/Backdrop.h"

#include "core/TextLookup.h"
#include "media/BackdropPreset.h"
#include "media/GaussianBlur.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace
{

// Halves away from zero, as every size and offset of the layout is rounded.
int roundedInt(double v)
{
    return int(std::round(v));
}

// The same as roundedInt() for every value at or above zero, and zero or less below it,
// without a call into the maths library: for the colours of every pixel.
int roundedUp(double v)
{
    // Truncation toward zero; the remainder v - whole is exact.
    int whole = int(v);
    if (v - whole >= 0.5)
        ++whole;
    return whole;
}

} // namespace

QImage shadowOf(const QPainterPath& outline, double drop, double sigma, double alpha)
{
    // The outline's own box plus room for the blur to fade out (more than the drop).
    const int margin = int(std::ceil(3 * sigma)) + 1;
    const QRect box
        = outline.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
    // The shadow is black throughout: only its coverage is painted and blurred, and it
    // stays that way, a quarter of the bytes of a coloured picture. A painter draws an
    // alpha-only picture as black at its alpha.
    QImage shadow(box.size(), QImage::Format_Alpha8);
    if (shadow.isNull())
        return QImage();
    shadow.fill(0);
    QPainter painter(&shadow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-box.topLeft() + QPointF(0, drop));
    painter.fillPath(outline, QColor::fromRgbF(0, 0, 0, float(alpha)));
    painter.end();
    gaussianBlurInPlace(shadow, sigma);
    shadow.setOffset(box.topLeft());
    return shadow;
}

void adjustColours(QImage& image, double saturation, double brightness)
{
    const int add = roundedInt(brightness * 255);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int alpha = qAlpha(p);
            const double luma = 0.2125 * qRed(p) + 0.7154 * qGreen(p) + 0.0721 * qBlue(p);
            const auto channel = [&](int c) {
                const double v = luma + (c - luma) * saturation + add * alpha / 255.0;
                return std::clamp(roundedUp(v), 0, alpha);
            };
            line[x] = qRgba(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p)), alpha);
        }
    }
}

QString Backdrop::Aspect::title() const
{
    return ratio ? QString::fromUtf8(label) : L(label);
}

const std::vector<Backdrop::Aspect>& Backdrop::aspects()
{
    static const std::vector<Aspect> list = {
        {"Tự động", std::nullopt},
        {"16:9", 16.0 / 9.0},
        {"1:1", 1.0},
        {"4:3", 4.0 / 3.0},
        {"9:16", 0.5625},
    };
    return list;
}

BackdropLayout Backdrop::layout(const QSize& content) const
{
    const int w = content.width();
    const int h = content.height();
    if (!enabled)
        return {content, QRect(0, 0, w, h)};
    const int pad = roundedInt(std::max(w, h) * padding);
    double W = w + 2.0 * pad;
    double H = h + 2.0 * pad;
    const auto& choices = aspects();
    const Aspect& choice = choices[std::clamp(aspect, 0, int(choices.size()) - 1)];
    // The canvas only ever grows to reach the ratio.
    if (choice.ratio && H > 0) {
        const double r = *choice.ratio;
        if (r > W / H)
            W = r * H;
        else
            H = W / r;
    }
    const int canvasW = roundedInt(W);
    const int canvasH = roundedInt(H);
    return {QSize(canvasW, canvasH),
        QRect(roundedInt((canvasW - w) / 2.0), roundedInt((canvasH - h) / 2.0), w, h)};
}

QImage Backdrop::render(const QImage& image) const
{
    if (!enabled)
        return image;
    const BackdropLayout place = layout(image.size());
    QImage canvas(place.canvas, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return QImage();
    const BackdropPreset* found = BackdropPreset::find(preset);
    const BackdropPreset& style = found ? *found : BackdropPreset::all().front();
    const QRectF whole(QPointF(0, 0), QSizeF(place.canvas));

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (style.usesImage) {
        canvas.fill(Qt::black);
        const QImage cover = coverImage(image, place.canvas);
        if (!cover.isNull())
            painter.drawImage(0, 0, cover);
    } else {
        painter.fillRect(whole, style.style(whole));
    }

    const QRectF content(place.content);
    const double corner = std::min(image.width(), image.height()) * radius;
    QPainterPath outline;
    outline.addRoundedRect(content, corner, corner);

    if (shadow) {
        const double s = std::max(image.width(), image.height()) * 0.035;
        // A shadow's blur is about twice its Gaussian sigma; it falls 0.35 s downwards.
        const QImage cast = shadowOf(outline, 0.35 * s, s / 2, 0.45);
        if (!cast.isNull()) {
            // Wherever the outline covers a pixel fully, the content replaces what lies
            // under it, so the shadow is drawn only around the part of the content that
            // the rounded corners cannot reach: in four bands, each drawn as a whole one
            // would draw it.
            const int in = int(std::ceil(corner)) + 1;
            const QRect all = cast.rect().translated(cast.offset());
            const QRect hidden = place.content.adjusted(in, in, -in, -in) & all;
            if (hidden.isEmpty()) {
                painter.drawImage(cast.offset(), cast);
            } else {
                for (const QRect& band :
                    {QRect(QPoint(all.left(), all.top()), QPoint(all.right(), hidden.top() - 1)),
                        QRect(QPoint(all.left(), hidden.bottom() + 1),
                            QPoint(all.right(), all.bottom())),
                        QRect(QPoint(all.left(), hidden.top()),
                            QPoint(hidden.left() - 1, hidden.bottom())),
                        QRect(QPoint(hidden.right() + 1, hidden.top()),
                            QPoint(all.right(), hidden.bottom()))})
                    if (!band.isEmpty())
                        painter.drawImage(band.topLeft(), cast, band.translated(-cast.offset()));
            }
        }
    }

    // The content with its corners cut, on white for the image preset so that its
    // transparent parts do not show the blurred copy of themselves.
    QImage card(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (!card.isNull()) {
        card.fill(style.usesImage ? Qt::white : Qt::transparent);
        QPainter cardPainter(&card);
        cardPainter.setRenderHint(QPainter::Antialiasing);
        cardPainter.drawImage(0, 0, image);
        QPainterPath mask;
        mask.addRoundedRect(QRectF(card.rect()), corner, corner);
        // Only its coverage counts where it is drawn.
        QImage shape(card.size(), QImage::Format_Alpha8);
        shape.fill(0);
        QPainter shapePainter(&shape);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        shapePainter.fillPath(mask, Qt::black);
        shapePainter.end();
        cardPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        cardPainter.drawImage(0, 0, shape);
        cardPainter.end();
        // Inside the outline the backdrop (and the shadow's black shape) is cleared first,
        // so a translucent picture shows through to nothing.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(place.content.topLeft(), shape);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(place.content.topLeft(), card);
    }
    painter.end();
    return canvas;
}

QImage coverImage(const QImage& image, const QSize& size)
{
    if (image.isNull() || size.isEmpty())
        return QImage();
    const double factor
        = std::max(double(size.width()) / image.width(), double(size.height()) / image.height())
        * 1.1;
    const QSize scaled(std::max(1, roundedInt(image.width() * factor)),
        std::max(1, roundedInt(image.height() * factor)));
    QImage enlarged = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                          .scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (enlarged.isNull())
        return QImage();
    // Blurring the whole enlarged copy before cropping repeats its own edge pixels
    // outwards, not the crop's.
    QImage blurred = gaussianBlur(enlarged, std::max(size.width(), size.height()) / 40.0);
    if (blurred.isNull())
        return QImage();
    const QPoint origin((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2);
    // The part that is kept, in place: a view into the blurred copy, which it keeps alive,
    // rather than a copy of it. Its colours change pixel by pixel, so only there.
    auto* owner = new QImage(std::move(blurred));
    QImage cover(
        owner->scanLine(origin.y()) + size_t(origin.x()) * 4, size.width(), size.height(),
        owner->bytesPerLine(), QImage::Format_ARGB32_Premultiplied,
        [](void* image) { delete static_cast<QImage*>(image); }, owner);
    adjustColours(cover, 1.3, -0.05);
    return cover;
}

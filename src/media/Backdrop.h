#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

// Where the content sits on its backdrop: the canvas size and the content's rectangle on
// it, in content pixels, origin top left. The content keeps its own size.
struct BackdropLayout {
    QSize canvas;
    QRect content;

    bool operator==(const BackdropLayout&) const = default;
};

// The decorative background both editors can put behind an exported picture or video.
// A value: documents and their undo snapshots keep copies.
struct Backdrop {
    bool enabled = false;
    // The id of a BackdropPreset.
    int preset = 0;
    // Margin on every side, as a fraction of the content's longer side.
    double padding = 0.07;
    // Corner radius of the content, as a fraction of its shorter side.
    double radius = 0.025;
    bool shadow = true;
    // Index into aspects(); out-of-range values are clamped.
    int aspect = 0;

    bool operator==(const Backdrop&) const = default;

    struct Aspect {
        // The Vietnamese text; only the first choice's is translated (see title()).
        const char* label;
        // Width over height, or nothing when the canvas follows the padded content.
        std::optional<double> ratio;

        QString title() const;
    };
    static const std::vector<Aspect>& aspects();

    BackdropLayout layout(const QSize& content) const;

    // `image` painted onto this backdrop: the image itself when disabled, a null image
    // when the canvas cannot be allocated. Safe on any thread.
    QImage render(const QImage& image) const;
};

// The background of the image preset: `image` enlarged to cover `size` with 10 % to spare,
// centred, blurred with a sigma of 1/40 of the longer side, a little more saturated and
// a little darker. A null image when it cannot be made.
QImage coverImage(const QImage& image, const QSize& size);

// The blurred shadow of `outline` in black at `alpha`, `drop` pixels lower, placed by its
// offset(): an alpha-only picture, which a painter draws in black. A null image when it
// cannot be made.
QImage shadowOf(const QPainterPath& outline, double drop, double sigma, double alpha);

// Saturation and brightness as a colour-controls filter applies them: the distance from
// the pixel's luma is scaled, then a constant is added. ARGB32 premultiplied only.
void adjustColours(QImage& image, double saturation, double brightness);

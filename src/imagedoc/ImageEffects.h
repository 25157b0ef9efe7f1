#pragma once

#include <QImage>
#include <optional>

// The whole-picture copies that blur annotations show through their shape.
class ImageEffects
{
public:
    // Square blocks of max(10, width / 90) pixels, counted from the top-left corner, each
    // filled with the mean colour of its pixels. None for an empty image.
    static std::optional<QImage> pixellate(const QImage& image);
    static double pixellateBlock(int imageWidth);

    // A Gaussian blur of sigma max(8, width / 110), edges extended outwards so they do not
    // darken. None for an empty image.
    static std::optional<QImage> blurred(const QImage& image);
    static double blurSigma(int imageWidth);

    // Smooths a filled hole of a 32-bit picture toward the smoothest surface that meets
    // the pixels around it (a few passes of neighbour averaging, the pixels outside held
    // fixed), so that texture at its edges fades into it instead of running across it in
    // streaks. Flat colours and straight gradients stay as they are. `hole` is taken in
    // the same way as the object eraser's fill takes it.
    static void blendHole(QImage& image, const QRectF& hole);
    static constexpr int blendPasses = 60;
};

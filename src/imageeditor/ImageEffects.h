#pragma once

#include <QImage>
#include <optional>

namespace vx
{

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
};

} // namespace vx

#pragma once

#include <QImage>

// `image` blurred with a Gaussian of standard deviation `sigma` pixels, approximated by
// three box blurs (the cost does not grow with sigma). Pixels beyond the edges repeat
// the edge pixel. The result is ARGB32 premultiplied; a sigma below 0.5 returns the
// image converted and otherwise unchanged.
QImage gaussianBlur(const QImage& image, double sigma);

// The same blur in place, for premultiplied ARGB32 or Alpha8 images (shadow masks).
void gaussianBlurInPlace(QImage& image, double sigma);

#include "platform/linux/GrabCutSegmenter.h"

#include <QtDebug>
#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace
{

// GrabCut's cost grows with the pixel count and its answer hardly with the detail, so it
// works on a copy of at most this many pixels a side and the mask is enlarged after.
constexpr int kWorkingSide = 512;
constexpr int kIterations = 5;

} // namespace

std::optional<QImage> GrabCutSegmenter::foregroundMask(const QImage& image)
{
    if (image.width() < 8 || image.height() < 8)
        return std::nullopt;
    const double scale
        = std::min(1.0, double(kWorkingSide) / std::max(image.width(), image.height()));
    const QImage small = image
                             .scaled(std::max(8, int(image.width() * scale)),
                                 std::max(8, int(image.height() * scale)), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB888);
    try {
        const cv::Mat pixels(small.height(), small.width(), CV_8UC3,
            const_cast<uchar*>(small.constBits()), size_t(small.bytesPerLine()));
        // The seed: everything outside the central rectangle is certain background.
        const int marginX = std::max(1, small.width() / 12);
        const int marginY = std::max(1, small.height() / 12);
        const cv::Rect centre(
            marginX, marginY, small.width() - 2 * marginX, small.height() - 2 * marginY);
        cv::Mat labels;
        cv::Mat background;
        cv::Mat foreground;
        cv::grabCut(
            pixels, labels, centre, background, foreground, kIterations, cv::GC_INIT_WITH_RECT);

        QImage mask(small.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < mask.height(); ++y) {
            const uchar* label = labels.ptr<uchar>(y);
            uchar* out = mask.scanLine(y);
            for (int x = 0; x < mask.width(); ++x)
                out[x] = label[x] == cv::GC_FGD || label[x] == cv::GC_PR_FGD ? 255 : 0;
        }
        return mask.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } catch (const cv::Exception& error) {
        qWarning("Foreground segmentation failed: %s", error.what());
        return std::nullopt;
    }
}

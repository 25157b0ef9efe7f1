#pragma once

#include <QImage>
#include <memory>
#include <optional>

// Tells the subject of a picture from its background.
class ForegroundSegmenter
{
public:
    virtual ~ForegroundSegmenter() = default;

    // A mask of `image`'s size (Format_Grayscale8): 255 on the foreground, 0 on the
    // background, in between along soft edges; nothing when segmentation fails. Safe on
    // any thread.
    virtual std::optional<QImage> foregroundMask(const QImage& image) = 0;

    // The implementation for this system.
    static std::unique_ptr<ForegroundSegmenter> create();
};

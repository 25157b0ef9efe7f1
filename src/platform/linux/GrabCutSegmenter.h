#pragma once

#include "platform/ForegroundSegmenter.h"

// The foreground as OpenCV's GrabCut finds it when told that the subject lies in the
// middle of the picture and the margins are background. An approximation of a subject
// mask: it knows nothing of what a subject is, so a subject that reaches into the margins
// loses that part, and a busy background may keep pieces.
class GrabCutSegmenter final : public ForegroundSegmenter
{
public:
    std::optional<QImage> foregroundMask(const QImage& image) override;
};

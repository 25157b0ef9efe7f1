#include "platform/ForegroundSegmenter.h"

#include "platform/linux/GrabCutSegmenter.h"

std::unique_ptr<ForegroundSegmenter> ForegroundSegmenter::create()
{
    return std::make_unique<GrabCutSegmenter>();
}

#include "platform/ForegroundSegmenter.h"

#include "platform/linux/VisionModule.h"

namespace
{

class ModuleSegmenter final : public ForegroundSegmenter
{
public:
    std::optional<QImage> foregroundMask(const QImage& image) override
    {
        ForegroundSegmenter* segmenter = segmenter_.get();
        return segmenter ? segmenter->foregroundMask(image) : std::nullopt;
    }

private:
    ModuleEngine<ForegroundSegmenter> segmenter_{&VisionEntryPoints::makeSegmenter};
};

} // namespace

std::unique_ptr<ForegroundSegmenter> ForegroundSegmenter::create()
{
    return std::make_unique<ModuleSegmenter>();
}

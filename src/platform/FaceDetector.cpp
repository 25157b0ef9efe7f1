#include "platform/FaceDetector.h"

#include "platform/linux/VisionModule.h"

namespace
{

class ModuleFaceDetector final : public FaceDetector
{
public:
    std::optional<QList<QRect>> detect(const QImage& image) override
    {
        FaceDetector* detector = detector_.get();
        return detector ? detector->detect(image) : std::nullopt;
    }

private:
    ModuleEngine<FaceDetector> detector_{&VisionEntryPoints::makeFaceDetector};
};

} // namespace

std::unique_ptr<FaceDetector> FaceDetector::create()
{
    return std::make_unique<ModuleFaceDetector>();
}

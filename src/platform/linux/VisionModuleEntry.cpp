// The entry points of libvelmoratix-vision.so (see VisionModule.h).
#include "platform/linux/GrabCutSegmenter.h"
#include "platform/linux/OpenCvFaceDetector.h"
#include "platform/linux/PhoneNumberMatcher.h"
#include "platform/linux/VisionModule.h"

namespace
{

FaceDetector* makeFaceDetector()
{
    return new OpenCvFaceDetector();
}

ForegroundSegmenter* makeSegmenter()
{
    return new GrabCutSegmenter();
}

const VisionEntryPoints entryPoints{makeFaceDetector, makeSegmenter, matchPhoneNumbers};

} // namespace

extern "C" __attribute__((visibility("default"))) const VisionEntryPoints* vx_vision_entry_points()
{
    return &entryPoints;
}

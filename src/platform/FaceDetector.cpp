#include "platform/FaceDetector.h"

#include "platform/linux/OpenCvFaceDetector.h"

std::unique_ptr<FaceDetector> FaceDetector::create()
{
    return std::make_unique<OpenCvFaceDetector>();
}

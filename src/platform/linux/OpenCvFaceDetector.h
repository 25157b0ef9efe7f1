#pragma once

#include "platform/FaceDetector.h"

#include <QString>
#include <mutex>

namespace cv
{
class CascadeClassifier;
}

// Faces through OpenCV's Haar cascade for frontal faces, from Debian's opencv-data.
class OpenCvFaceDetector final : public FaceDetector
{
public:
    explicit OpenCvFaceDetector(QString cascadePath = defaultCascadePath());
    ~OpenCvFaceDetector() override;

    std::optional<QList<QRect>> detect(const QImage& image) override;

    static QString defaultCascadePath();

private:
    QString cascadePath_;
    // Loaded on first use and kept; a classifier may not run on two threads at once.
    std::mutex mutex_;
    std::unique_ptr<cv::CascadeClassifier> classifier_;
    bool loadFailed_ = false;
};

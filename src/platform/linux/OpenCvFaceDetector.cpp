#include "platform/linux/OpenCvFaceDetector.h"

#include <QFile>
#include <QtDebug>
#include <opencv2/objdetect.hpp>

OpenCvFaceDetector::OpenCvFaceDetector(QString cascadePath)
    : cascadePath_(std::move(cascadePath))
{
}

OpenCvFaceDetector::~OpenCvFaceDetector() = default;

QString OpenCvFaceDetector::defaultCascadePath()
{
    return QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml");
}

std::optional<QList<QRect>> OpenCvFaceDetector::detect(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const std::lock_guard lock(mutex_);
    if (!classifier_ && !loadFailed_) {
        auto classifier = std::make_unique<cv::CascadeClassifier>();
        if (QFile::exists(cascadePath_)
            && classifier->load(QFile::encodeName(cascadePath_).toStdString()))
            classifier_ = std::move(classifier);
        else {
            loadFailed_ = true;
            qWarning("Face detection: no cascade model at %s", qPrintable(cascadePath_));
        }
    }
    if (!classifier_)
        return std::nullopt;

    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    try {
        const cv::Mat wrapped(grey.height(), grey.width(), CV_8UC1,
            const_cast<uchar*>(grey.constBits()), size_t(grey.bytesPerLine()));
        // No histogram equalisation first: on busy photographs it turns hair and crowds
        // into faces more often than it finds a face that was missed.
        std::vector<cv::Rect> found;
        std::vector<int> levels;
        std::vector<double> weights;
        classifier_->detectMultiScale(
            wrapped, found, levels, weights, 1.1, 5, 0, cv::Size(24, 24), cv::Size(), true);
        // Two faces of a photograph do not overlap; where two finds do, the one the
        // cascade is surer of is the face and the other a piece of it or of its hair.
        QList<QRect> faces;
        for (size_t i = 0; i < found.size(); ++i) {
            bool beaten = false;
            for (size_t j = 0; j < found.size() && !beaten; ++j) {
                beaten = j != i && (found[i] & found[j]).area() > 0
                    && (weights[j] > weights[i] || (weights[j] == weights[i] && j < i));
            }
            if (!beaten)
                faces.append(QRect(found[i].x, found[i].y, found[i].width, found[i].height));
        }
        return faces;
    } catch (const cv::Exception& error) {
        qWarning("Face detection failed: %s", error.what());
        return std::nullopt;
    }
}

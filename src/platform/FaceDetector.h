#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <memory>
#include <optional>

// Finds faces seen from the front in still pictures.
class FaceDetector
{
public:
    virtual ~FaceDetector() = default;

    // The faces in `image`, in its pixels (origin top left); nothing when the detector
    // cannot run (its model is missing or does not load). Safe on any thread.
    virtual std::optional<QList<QRect>> detect(const QImage& image) = 0;

    // The implementation for this system.
    static std::unique_ptr<FaceDetector> create();
};

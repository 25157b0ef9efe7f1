#include "imagedoc/ImageAnalysis.h"

#include "platform/FaceDetector.h"
#include "platform/ForegroundSegmenter.h"
#include "platform/TextRecognizer.h"

#include <QCoreApplication>

ImageAnalysis::Engines ImageAnalysis::Engines::system()
{
    return {TextRecognizer::create(), FaceDetector::create(), ForegroundSegmenter::create()};
}

ImageAnalysis::ImageAnalysis(OCR& ocr, Engines engines, OcrTimeouts timeouts, QObject* parent)
    : QObject(parent)
    , ocr_(&ocr)
    , engines_(std::move(engines))
    , timeouts_(timeouts)
{
}

ImageSmarts::Accurate ImageAnalysis::accurateState()
{
    ImageSmarts::Accurate state;
    state.allowed = ocr_ && ocr_->accurateAllowed();
    state.warm = ocr_ && ocr_->isAccurateWarm();
    state.warmMs = timeouts_.accurateWarmMs;
    state.coldMs = timeouts_.accurateColdMs;
    state.finished = [ocr = ocr_](bool answered) {
        // The settings belong to the GUI thread; the OCR may be gone by the time it runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ocr, answered] {
                if (!ocr)
                    return;
                if (answered)
                    ocr->markAccurateWarm();
                else
                    ocr->markAccurateFailed();
            },
            Qt::QueuedConnection);
    };
    return state;
}

BackgroundJob<QList<ImageSmarts::Line>> ImageAnalysis::lines(
    const QImage& image, QObject* receiver, Done<QList<ImageSmarts::Line>> done)
{
    return readText(image, receiver, std::move(done), &ImageSmarts::lines);
}

BackgroundJob<QList<QRectF>> ImageAnalysis::sensitiveRects(
    const QImage& image, QObject* receiver, Done<QList<QRectF>> done)
{
    return readText(image, receiver, std::move(done), &ImageSmarts::sensitiveRects);
}

BackgroundJob<QList<QRectF>> ImageAnalysis::faceRects(
    const QImage& image, QObject* receiver, Done<QList<QRectF>> done)
{
    return BackgroundJob<QList<QRectF>>::run(
        receiver,
        [image, detector = engines_.faces](
            JobControl&) { return ImageSmarts::faceRects(image, *detector); },
        std::move(done));
}

BackgroundJob<QImage> ImageAnalysis::removeBackground(
    const QImage& image, QObject* receiver, Done<QImage> done)
{
    return BackgroundJob<QImage>::run(
        receiver,
        [image, segmenter = engines_.foreground](JobControl&) {
            return ImageSmarts::removeBackground(image, *segmenter).value_or(QImage());
        },
        std::move(done));
}

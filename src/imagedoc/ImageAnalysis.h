#pragma once

#include "clipboard/OCR.h"
#include "core/BackgroundJob.h"
#include "imagedoc/ImageSmarts.h"

#include <QObject>
#include <QPointer>
#include <memory>

class FaceDetector;
class ForegroundSegmenter;
class TextRecognizer;

// Runs the image analyses as background jobs and hands each result to its receiver on
// the GUI thread (nothing reaches a receiver that is gone or a job that was cancelled).
// A failure, such as a missing model or an image that is null, gives an empty result and
// a line in the log. The accurate text reading follows the clipboard OCR's state: its wait
// depends on whether it is warm, and its outcome is written back there, even when it
// comes after the wait. GUI thread only.
class ImageAnalysis : public QObject
{
    Q_OBJECT

public:
    // The engines are shared with the jobs, so a job that outlives this object still has
    // them.
    struct Engines {
        std::shared_ptr<TextRecognizer> text;
        std::shared_ptr<FaceDetector> faces;
        std::shared_ptr<ForegroundSegmenter> foreground;

        static Engines system();
    };

    ImageAnalysis(OCR& ocr, Engines engines, OcrTimeouts timeouts = {}, QObject* parent = nullptr);

    template <typename T> using Done = std::function<void(T)>;

    BackgroundJob<QList<ImageSmarts::Line>> lines(
        const QImage& image, QObject* receiver, Done<QList<ImageSmarts::Line>> done);
    BackgroundJob<QList<QRectF>> sensitiveRects(
        const QImage& image, QObject* receiver, Done<QList<QRectF>> done);
    BackgroundJob<QList<QRectF>> faceRects(
        const QImage& image, QObject* receiver, Done<QList<QRectF>> done);
    // A null image when no foreground was found.
    BackgroundJob<QImage> removeBackground(
        const QImage& image, QObject* receiver, Done<QImage> done);

private:
    // The OCR state as it is now, and where the accurate reading reports to.
    ImageSmarts::Accurate accurateState();

    template <typename Item, typename Analysis>
    BackgroundJob<QList<Item>> readText(
        const QImage& image, QObject* receiver, Done<QList<Item>> done, Analysis analysis)
    {
        return BackgroundJob<QList<Item>>::run(
            receiver,
            [image, analysis, engine = engines_.text, accurate = accurateState()](
                JobControl&) { return analysis(image, engine, accurate); },
            std::move(done));
    }

    QPointer<OCR> ocr_;
    Engines engines_;
    OcrTimeouts timeouts_;
};

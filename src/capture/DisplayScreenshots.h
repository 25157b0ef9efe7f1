#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

class QScreen;

// A still picture of one whole screen, or why there is none.
struct Screenshot {
    QImage image;
    QString error; // set when `image` is null

    bool ok() const { return !image.isNull(); }
};

// The whole of `screen` at its full pixel size, the pointer left out. The caller hides
// the program's own windows first. Main thread (Qt reads the screen there).
Screenshot grabScreen(QScreen* screen);

// The pixels of a screenshot of size `imageSize`, taken of a screen whose frame is
// `screenFrame` (global logical coordinates), that lie under `rect` (global logical
// coordinates, as the area selector reports it). The scale comes from the image and the
// frame, so a screenshot at any device pixel ratio maps right. The rectangle is widened to
// whole pixels and clipped to the image; nothing when no pixel of it is on the image.
std::optional<QRect> cropPixelRect(QSize imageSize, const QRect& screenFrame, const QRectF& rect);
// The part of `shot` under `rect`, or a null image when none of it is on the screenshot.
QImage cropScreenshot(const QImage& shot, const QRect& screenFrame, const QRectF& rect);

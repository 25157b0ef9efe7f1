#pragma once

#include "video/Segment.h"

#include <QImage>
#include <QRectF>

// The effects lay frames out with the origin at the bottom left and y growing upward, as
// the segment geometry's "1 − y" conversions assume; images count rows from the top. This
// is the only place a y crosses between the two.
QRectF toImageRect(const QRectF& bottomUp, double frameHeight);

// The pixel area a blur segment covers in a W × H frame: its normalised rectangle (origin
// top left) in frame pixels, clipped to the frame and rounded outward to whole pixels.
// Empty when nothing of it is inside or the clipped width is 1 pixel or less.
QRect blurArea(const QRectF& normalised, QSize frame);

// Pixellation cell and gaussian sigma for a frame `width` pixels wide.
double pixellateCell(int width);
double blurSigma(int width);

// Hides `area` of `image` (ARGB32 premultiplied) in place: 1 gaussian blur, 2 a dark box,
// anything else pixellated on a grid anchored at the frame's top-left corner. The filling
// is made from the whole image (edge pixels repeated outward), only `area` changes.
void hideArea(QImage& image, const QRect& area, int blurStyle);

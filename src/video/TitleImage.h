#pragma once

#include "video/Segment.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

struct TitleColors {
    QColor text;
    // Nothing for plain text with a shadow.
    std::optional<QColor> pill;
};

// 0 dark pill, 1 plain white text, 2 light pill, 3 yellow pill; anything else as 0.
TitleColors titleColors(int style);

// 5 % of the frame height times the title's size factor, never below 14.
double titleFontSize(double frameHeight, double titleSize);

// The bold face titles are drawn in, always the same one so titles look alike everywhere:
// DejaVu Sans Bold, loaded from its file, at `size` pixels.
QFont titleFont(double size);

// The title as a picture with transparent margins for its shadow: text on a rounded pill,
// or plain text with a shadow. Only the frame's height matters. A null image when there
// is nothing to draw or no picture can be made. Safe on any thread.
QImage titleImage(const Segment& title, QSize frame);

// The cache key of a title picture: text, size, style and frame size, e.g.
// "Hello|1.0|0|1920.0x1080.0". Place and timing are not part of it.
QString titleKey(const Segment& title, QSize frame);

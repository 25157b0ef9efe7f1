#pragma once

#include "capture/QuickAction.h"

class QImage;
class QWidget;

// Stand-in for the image editor until its window is part of the program: captures and
// opened image files are shown, unedited, in a plain window at their own pixel size
// (scrolled when larger than the screen). The follow-up action is not applied. Returns the
// window, which deletes itself when closed. Main thread only.
QWidget* showInStandInImageWindow(const QImage& image, QuickAction mode, double scale);

#pragma once

#include "media/Backdrop.h"
#include "video/Segment.h"

#include <vector>

// What the frame renderer draws: the segments in the document's order (blurs are drawn
// in that order; where zooms overlap the first wins), the backdrop, and whether to skip
// zoom and backdrop while a zoom or blur is being placed.
struct VideoEdit {
    std::vector<Segment> segments;
    Backdrop backdrop;
    bool raw = false;

    // Speed and cut are realised by the time map alone; everything else needs the
    // per-frame renderer.
    bool needsCompositor() const;
};

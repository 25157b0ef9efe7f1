#include "video/VideoEdit.h"

#include <algorithm>

bool VideoEdit::needsCompositor() const
{
    return backdrop.enabled || std::any_of(segments.begin(), segments.end(), [](const Segment& s) {
        return s.kind == SegmentKind::zoom || s.kind == SegmentKind::blur
            || s.kind == SegmentKind::title;
    });
}

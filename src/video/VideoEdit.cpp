#include "video/VideoEdit.h"

#include <algorithm>

namespace vx
{

bool VideoEdit::needsCompositor() const
{
    return backdrop.enabled || std::any_of(segments.begin(), segments.end(), [](const Segment& s) {
        return s.kind == SegKind::zoom || s.kind == SegKind::blur || s.kind == SegKind::title;
    });
}

} // namespace vx

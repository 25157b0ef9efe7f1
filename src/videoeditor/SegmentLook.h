#pragma once

#include "video/SegKind.h"

#include <QColor>
#include <QString>

namespace vx
{

// The one look of a segment kind, shared by the toolbar, the segment list and the
// timeline.
namespace SegmentLook
{

QColor kindColor(SegKind kind);
QString kindSymbol(SegKind kind);

} // namespace SegmentLook

} // namespace vx

#pragma once

#include "video/SegmentKind.h"

#include <QColor>
#include <QString>

// The one look of a segment kind, shared by the toolbar, the segment list and the
// timeline.
namespace SegmentLook
{

QColor kindColor(SegmentKind kind);
QString kindSymbol(SegmentKind kind);

} // namespace SegmentLook

#pragma once

#include "video/SegKind.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace vx
{

// The colours every view of the video editor draws with. Each is made once and shared;
// the white ones are translucent so that they lighten whatever lies under them.
namespace VEPalette
{

const QColor& bg();
const QColor& panel();
const QColor& card();
const QColor& fill();
const QColor& fillSelected();
const QColor& line();
const QColor& accent();
const QColor& text();
const QColor& textDim();
const QColor& textFaint();
const QColor& green();
const QColor& pink();
const QColor& yellow();

// The desktop's standard red, orange and purple as a dark interface shows them.
QColor standardRed();
QColor standardOrange();
QColor standardPurple();

// `color` with its own opacity multiplied by `opacity`.
QColor withOpacity(const QColor& color, qreal opacity);

// The one look of a segment kind, shared by the toolbar, the segment list and the
// timeline.
QColor kindColor(SegKind kind);
QString kindSymbol(SegKind kind);

// The interface font at `size` logical pixels; `monospaced` uses fixed-width digits,
// for values that change while the user watches.
QFont font(qreal size, QFont::Weight weight = QFont::Normal, bool monospaced = false);

} // namespace VEPalette

} // namespace vx

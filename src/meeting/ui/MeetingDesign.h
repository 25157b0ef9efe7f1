#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

// The colours and fonts every meeting view draws with. The meeting interface is dark at
// all times, so each colour is meant for a near-black background. The white tints come
// from UiStyle::white(), which the other windows share.
namespace MeetingDesign
{

// The meeting window's background.
QColor background();
// Fill of cards, rows and text boxes.
QColor card();
// Fill under a hovered button or row.
QColor hover();
// One-pixel dividers and outlines.
QColor line();
// Primary text; the active or selected state of controls.
QColor text();
// Secondary text.
QColor textDim();
// Tertiary text, hints, unselected tabs.
QColor textFaint();
// Recording: status dots, start and stop buttons.
QColor red();
// Starred turns and warnings.
QColor amber();

// The system font at `size` logical pixels; `monospacedDigits` keeps counting numbers
// from shifting sideways.
QFont font(qreal size, QFont::Weight weight = QFont::Normal, bool monospacedDigits = false);

// The icon of the installed application whose audio is recorded; null when no installed
// application has that id. Callers choose the size they draw it at.
QPixmap sourceAppIcon(const QString& bundleID);

} // namespace MeetingDesign

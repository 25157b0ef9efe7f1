#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QString>

class QScrollBar;
class QWidget;

// The one look of the program's own windows: font sizes are given in logical pixels (the
// design's points), and the colours are those of a dark interface. The shared tones come
// first; the surfaces and marks that only one window family uses follow in namespaces of
// their own.
namespace Theme
{

// The desktop's interface font at `size` logical pixels. `tabularDigits` gives every
// digit one width, so that numbers counting while the user watches do not shift sideways.
QFont font(qreal size, QFont::Weight weight = QFont::Normal, bool tabularDigits = false);
// `font` for texts that show language flags: the colour emoji font that draws them is
// named after the interface font, so finding it does not mean asking each of the
// desktop's fonts in turn (tens of milliseconds on a desktop with many fonts).
QFont withFlags(QFont font);

// A toggled-on control.
QColor accent();
// Warnings and what is still missing.
QColor orange();
// What is granted or done.
QColor green();
// Text and symbols of lesser importance on a dark background.
QColor secondary();

// Text on the dark windows: primary, dim (secondary) and faint (hints, unselected tabs).
QColor text();
QColor textDim();
QColor textFaint();
// One-pixel dividers and outlines.
QColor line();
// Fill under a hovered row or quiet button.
QColor hover();

// The desktop's standard red, orange and purple as a dark interface shows them.
QColor systemRed();
QColor systemOrange();
QColor systemPurple();

// `color` with its own opacity multiplied by `opacity`.
QColor withOpacity(const QColor& color, qreal opacity);
// White at an opacity: 1.0 primary text, 0.6 secondary, 0.45 hints, 0.35 faint; 0.07 to
// 0.22 for hover and selection fills.
QColor white(qreal opacity = 1.0);
// Black at an opacity: shadows and dark scrims over pictures.
QColor black(qreal opacity);

// The program's mark runs from pink at `from` to orange at `to`.
QLinearGradient markGradient(const QPointF& from, const QPointF& to);

// `color` as a style sheet value, its opacity included.
QString cssColor(const QColor& color);

// The colours of the dark panels, whatever the desktop's own.
QPalette darkPalette();
// Gives `widget` the dark look: its palette, which its children inherit, thin scroll
// bars without arrow buttons for the bars already in it, and dark menus and tool tips
// (those are shared by the whole program).
void applyDarkLook(QWidget* widget);
// A thin bar without arrow buttons, for a bar made later inside a dark panel.
void useThinScrollBar(QScrollBar* bar);

// The video editor's surfaces, from the window's background up to its cards, and its
// own accent and marks.
namespace Editor
{
QColor background();
QColor panel();
QColor card();
QColor fill();
QColor fillSelected();
QColor accent();
QColor green();
QColor pink();
QColor yellow();
} // namespace Editor

// The meeting window's surfaces and marks.
namespace Meeting
{
QColor background();
// Fill of cards, rows and text boxes.
QColor card();
// Recording: status dots, start and stop buttons.
QColor red();
// Starred turns and warnings.
QColor amber();
} // namespace Meeting

} // namespace Theme

#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QString>

class QScrollBar;
class QWidget;

// The shared look of the program's own panels: font sizes are given in logical pixels
// (the design's points), and the colours are those of a dark interface.
namespace UiStyle
{

// The desktop's interface font at `size` logical pixels.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);

// A toggled-on control.
QColor accentColor();
// Warnings and what is still missing.
QColor orangeColor();
// What is granted or done.
QColor greenColor();
// Text and symbols of lesser importance on a dark background.
QColor secondaryColor();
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

} // namespace UiStyle

#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// Small pieces the review's views share.
namespace ReviewWidgets
{

// Text, typed text and placeholders of `widget` in `color` (placeholders faint).
void setTextColor(QWidget* widget, const QColor& color);
// A label showing one interface symbol at `size` in `color`; empty without the font.
QLabel* symbolLabel(const QString& symbol, qreal size, const QColor& color, QWidget* parent);

} // namespace ReviewWidgets

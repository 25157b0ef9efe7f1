#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Small pieces the setup screen's cards share.
namespace SetupWidgets
{
// A label that shows its text as plain text, in a font and colour of its own.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
void setTextColor(QLabel* label, const QColor& color);
// A 1-pixel divider line that starts `indent` in from the leading edge.
QWidget* divider(int indent, QWidget* parent);
} // namespace SetupWidgets

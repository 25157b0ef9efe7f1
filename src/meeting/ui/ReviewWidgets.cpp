#include "meeting/ui/ReviewWidgets.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QLabel>

namespace ReviewWidgets
{

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::PlaceholderText, Theme::textFaint());
    widget->setPalette(palette);
}

QLabel* symbolLabel(const QString& symbol, qreal size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    if (const auto glyph = Symbols::glyph(symbol)) {
        label->setFont(Symbols::font(size));
        label->setText(QString::fromUcs4(&glyph->codePoint, 1));
    }
    setTextColor(label, color);
    return label;
}

} // namespace ReviewWidgets

#include "app/FormLabels.h"

#include "ui/TextLayout.h"

#include <QLabel>

namespace FormLabels
{

QLabel* text(const QString& text)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    TextLayout::setWrappedText(label, text);
    return label;
}

QLabel* caption(const QString& content)
{
    QLabel* label = text(content);
    useCaptionFont(label);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* title(const QString& content)
{
    QLabel* label = text(content);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

void useCaptionFont(QWidget* widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    widget->setFont(font);
}

} // namespace FormLabels

#include "meeting/ui/SetupWidgets.h"

#include "ui/Theme.h"

#include <QLabel>
#include <QPainter>

namespace
{
class Divider : public QWidget
{
public:
    Divider(int indent, QWidget* parent)
        : QWidget(parent)
        , indent_(indent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(indent_, 0, width() - indent_, 1), Theme::line());
    }

private:
    int indent_;
};
} // namespace

namespace SetupWidgets
{
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QWidget* divider(int indent, QWidget* parent)
{
    return new Divider(indent, parent);
}
} // namespace SetupWidgets

#include "videoeditor/HintText.h"

#include "core/TextCharacters.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace
{
constexpr qreal kExtraLineSpacing = 1.5;

QFont hintFont()
{
    return Theme::font(10.5);
}

// Lays `text` out at `width`, each line pushed down by the extra spacing; returns the
// height it takes.
qreal layOutHint(QTextLayout& layout, qreal width)
{
    layout.setFont(hintFont());
    layout.setTextOption(TextLayout::wrapOption());
    qreal y = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax<qreal>(1, width));
        if (lines++ > 0)
            y += kExtraLineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}
} // namespace

HintText::HintText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , shown_(TextCharacters::keepWordsWhole(text))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HintText::setText(const QString& text)
{
    text_ = text;
    shown_ = TextCharacters::keepWordsWhole(text);
    updateGeometry();
    update();
}

int HintText::heightForWidth(int width) const
{
    QTextLayout layout(shown_);
    return qCeil(layOutHint(layout, width));
}

QSize HintText::sizeHint() const
{
    return {240, heightForWidth(240)};
}

void HintText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Theme::textDim());
    QTextLayout layout(shown_);
    layOutHint(layout, width());
    layout.draw(&painter, QPointF(0, 0));
}

#include "notch/SymbolHint.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace
{
constexpr qreal kSymbolSize = 26;
constexpr qreal kTextSize = 12;
constexpr qreal kSpacing = 6;
constexpr qreal kOpacity = 0.45;

QFont textFont()
{
    return Theme::font(kTextSize);
}

// The symbol's line: the icon font draws a little larger than its nominal size.
qreal symbolHeight()
{
    return QFontMetricsF(Symbols::font(kSymbolSize)).height();
}
} // namespace

SymbolHint::SymbolHint(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , text_(text)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SymbolHint::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    updateGeometry();
    update();
}

QSize SymbolHint::sizeHint() const
{
    const QRectF textBounds
        = QFontMetricsF(textFont())
              .boundingRect(QRectF(0, 0, 10000, 10000), Qt::AlignHCenter | Qt::AlignTop, text_);
    const QMargins m = contentsMargins();
    return QSizeF(qMax(textBounds.width(), symbolHeight()) + m.left() + m.right(),
        symbolHeight() + kSpacing + textBounds.height() + m.top() + m.bottom())
        .toSize();
}

void SymbolHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = Theme::white(kOpacity);
    const QRectF content(contentsRect());
    const qreal symbolLine = symbolHeight();
    Symbols::draw(painter, QRectF(content.left(), content.top(), content.width(), symbolLine),
        symbol_, kSymbolSize, color);
    painter.setFont(textFont());
    painter.setPen(color);
    painter.drawText(
        content.adjusted(0, symbolLine + kSpacing, 0, 0), Qt::AlignHCenter | Qt::AlignTop, text_);
}

#include "ui/PillButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace
{
constexpr qreal kSymbolSize = 10;
constexpr qreal kTitleSize = 11;
constexpr qreal kSpacing = 4;
constexpr qreal kPadX = 9;
constexpr qreal kPadY = 5;

QFont titleFont()
{
    return Theme::font(kTitleSize, QFont::DemiBold);
}

// The symbol takes a square as tall as the title's line.
qreal symbolWidth(const QFontMetricsF& title)
{
    return qMax(kSymbolSize + 2, title.height() * 0.9);
}
} // namespace

PillButton::PillButton(const QString& title, std::optional<QString> symbol, QWidget* parent)
    : PaintedButton(parent)
    , symbol_(std::move(symbol))
{
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillButton::setTitle(const QString& title)
{
    setText(title);
    setCompact(compact_);
}

void PillButton::setSymbol(std::optional<QString> symbol)
{
    symbol_ = std::move(symbol);
    setCompact(compact_);
}

void PillButton::setCompact(bool compact)
{
    compact_ = compact;
    setToolTip(this->compact() ? text() : QString());
    updateGeometry();
    update();
}

QColor PillButton::fillColor() const
{
    return Theme::white(hovered() ? 0.22 : 0.12);
}

QSize PillButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    if (compact())
        return QSizeF(symbolWidth(metrics) + 2 * kPadY, metrics.height() + 2 * kPadY).toSize();
    qreal width = metrics.horizontalAdvance(text());
    if (symbol_)
        width += symbolWidth(metrics) + kSpacing;
    return QSizeF(width + 2 * kPadX, metrics.height() + 2 * kPadY).toSize();
}

void PillButton::paintButton(QPainter& painter)
{
    fillCapsule(painter, fillColor());

    const QRectF bounds(rect());
    const QFontMetricsF metrics(titleFont());
    if (compact()) {
        Symbols::draw(painter, bounds, *symbol_, kSymbolSize, Qt::white);
        return;
    }
    QRectF content = bounds.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    if (symbol_) {
        const qreal side = symbolWidth(metrics);
        Symbols::draw(painter, QRectF(content.left(), content.top(), side, content.height()),
            *symbol_, kSymbolSize, Qt::white);
        content.setLeft(content.left() + side + kSpacing);
    }
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

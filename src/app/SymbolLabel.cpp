#include "app/SymbolLabel.h"

#include "ui/Symbols.h"

#include <QPainter>

SymbolLabel::SymbolLabel(const QString& symbol, qreal size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , size_(size)
    , color_(color)
{
    const int side = qCeil(size * 1.2);
    setFixedSize(side, side);
}

void SymbolLabel::setSymbol(const QString& symbol, const QColor& color)
{
    if (symbol == symbol_ && color == color_)
        return;
    symbol_ = symbol;
    color_ = color;
    update();
}

QPixmap SymbolLabel::pixmap(
    const QString& symbol, int side, const QColor& color, qreal devicePixelRatio)
{
    QPixmap image(QSize(side, side) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(painter, QRectF(0, 0, side, side), symbol, side * 0.85, color);
    return image;
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(painter, rect(), symbol_, size_, color_);
}

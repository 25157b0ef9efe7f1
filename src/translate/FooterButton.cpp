#include "translate/FooterButton.h"

#include "translate/TranslateViewKit.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace
{
constexpr qreal kSymbolSize = 10.5;
constexpr qreal kSpacing = 4;
constexpr qreal kPadX = 7;
constexpr qreal kPadY = 4;
constexpr qreal kCornerRadius = 6;
constexpr qreal kHoverOpacity = 0.08;
} // namespace

FooterButton::FooterButton(
    const QString& symbol, const QString& title, MainQueue& queue, QWidget* parent)
    : FlashButton(parent)
    , symbol_(symbol)
{
    setText(title);
    setFont(Theme::font(10.5, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this, &queue] { flash(queue, kDoneMs); });
}

QString FooterButton::shownSymbol() const
{
    return done() ? QStringLiteral("checkmark") : symbol_;
}

QColor FooterButton::fillColor() const
{
    return TranslateViewKit::primary(palette(), hovered() ? kHoverOpacity : 0.0);
}

QSize FooterButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal symbol = kSymbolSize + 2;
    return {qCeil(kPadX + symbol + kSpacing + metrics.horizontalAdvance(text()) + kPadX),
        qCeil(kPadY + qMax(symbol, metrics.height()) + kPadY)};
}

void FooterButton::paintButton(QPainter& painter)
{
    fillRounded(painter, kCornerRadius, fillColor());

    const QColor ink = TranslateViewKit::color(TranslateViewKit::Tone::secondary, palette());
    const qreal symbol = kSymbolSize + 2;
    const QRectF symbolRect(kPadX, (height() - symbol) / 2, symbol, symbol);
    Symbols::draw(painter, symbolRect, shownSymbol(), kSymbolSize, ink);
    painter.setPen(ink);
    painter.setFont(font());
    const QRectF titleRect(symbolRect.right() + kSpacing, 0, width(), height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, text());
}

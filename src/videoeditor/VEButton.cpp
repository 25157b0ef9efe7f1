#include "videoeditor/VEButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace vx
{

namespace
{
constexpr qreal kHeight = 30;
constexpr qreal kPadding = 13;
constexpr qreal kGap = 6;
constexpr qreal kRadius = 8;
constexpr qreal kSymbolSize = 13;

QFont titleFont()
{
    return Theme::font(12, QFont::DemiBold);
}
} // namespace

VEButton::VEButton(const QString& title, std::optional<QString> symbol, Style style,
    const QString& help, bool full, QWidget* parent)
    : PaintedButton(parent)
    , title_(title)
    , symbol_(std::move(symbol))
    , style_(style)
    , full_(full)
{
    setToolTip(help);
    setSizePolicy(full ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VEButton::setTitle(const QString& title)
{
    title_ = title;
    updateGeometry();
    update();
}

void VEButton::setSymbol(std::optional<QString> symbol)
{
    symbol_ = std::move(symbol);
    updateGeometry();
    update();
}

QColor VEButton::foregroundColor() const
{
    return style_ == Style::danger ? QColor::fromRgbF(1.0f, 0.45f, 0.45f) : QColor(Qt::white);
}

QColor VEButton::fillColor() const
{
    switch (style_) {
    case Style::plain:
        return QColor::fromRgbF(1, 1, 1, hovered() ? 0.12f : 0.06f);
    case Style::primary:
        return hovered() ? Theme::withOpacity(Theme::Editor::accent(), 0.85)
                         : Theme::Editor::accent();
    case Style::danger:
        return Theme::withOpacity(Theme::systemRed(), hovered() ? 0.2 : 0.1);
    }
    return Qt::transparent;
}

QColor VEButton::borderColor() const
{
    return style_ == Style::primary ? QColor::fromRgbF(1, 1, 1, 0.15f) : Theme::line();
}

QSize VEButton::sizeHint() const
{
    qreal width = 2 * kPadding + QFontMetricsF(titleFont()).horizontalAdvance(title_);
    if (symbol_)
        width += kSymbolSize + kGap;
    return {qCeil(width), int(kHeight)};
}

QSize VEButton::minimumSizeHint() const
{
    return full_ ? QSize(int(2 * kPadding), int(kHeight)) : sizeHint();
}

void VEButton::paintButton(QPainter& painter)
{
    const QRectF box = QRectF(rect());
    fillRounded(painter, kRadius, fillColor());
    QPainterPath border;
    border.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(border);

    // The label is centred as one row: the symbol, then the title.
    const QFontMetricsF metrics(titleFont());
    const qreal titleWidth = metrics.horizontalAdvance(title_);
    const qreal rowWidth = titleWidth + (symbol_ ? kSymbolSize + kGap : 0);
    qreal x = box.center().x() - rowWidth / 2;
    const QColor color = foregroundColor();
    if (symbol_) {
        Symbols::draw(
            painter, QRectF(x, 0, kSymbolSize, box.height()), *symbol_, kSymbolSize, color);
        x += kSymbolSize + kGap;
    }
    painter.setFont(titleFont());
    painter.setPen(color);
    const QRectF titleBox(x, 0, qMin(titleWidth, box.right() - x - kPadding), box.height());
    painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        metrics.elidedText(title_, Qt::ElideRight, titleBox.width()));
}

} // namespace vx

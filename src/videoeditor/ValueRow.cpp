#include "videoeditor/ValueRow.h"

#include "core/TextLookup.h"
#include "ui/PaintedButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace
{
constexpr qreal kHeight = 30;
constexpr qreal kGap = 6;
constexpr qreal kValueWidth = 66;
constexpr qreal kRadius = 7;
constexpr qreal kPadding = 10;
constexpr qreal kResetSide = 18;
constexpr qreal kResetSymbol = 12;

// The faint reset symbol at the end of the label pill; no fill, the whole square clicks.
class ResetSymbol : public PaintedButton
{
public:
    explicit ResetSymbol(QWidget* parent)
        : PaintedButton(parent)
    {
        setToolTip(L("Đặt lại"));
        setFixedSize(int(kResetSide), int(kResetSide));
    }

protected:
    void paintButton(QPainter& painter) override
    {
        Symbols::draw(painter, QRectF(rect()), QStringLiteral("arrow.counterclockwise"),
            kResetSymbol, Theme::textFaint());
    }
};

void fillPill(QPainter& painter, const QRectF& box)
{
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, Theme::Editor::fill());
}
} // namespace

ValueRow::ValueRow(
    const QString& label, const QString& value, std::function<void()> reset, QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , value_(value)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (reset) {
        auto* button = new ResetSymbol(this);
        connect(button, &QAbstractButton::clicked, this, [reset] { reset(); });
        resetButton_ = button;
    }
}

void ValueRow::setValue(const QString& value)
{
    if (value_ == value)
        return;
    value_ = value;
    updateGeometry();
    placeReset();
    update();
}

QFont ValueRow::labelFont()
{
    return Theme::font(11.5, QFont::Medium);
}

QFont ValueRow::valueFont()
{
    return Theme::font(11.5, QFont::DemiBold, true);
}

qreal ValueRow::valueWidth() const
{
    // Wider than usual where the value asks for it ("800×450 · 12 FPS").
    return std::max(kValueWidth,
        std::ceil(QFontMetricsF(valueFont()).horizontalAdvance(value_) + 2 * kPadding));
}

QRectF ValueRow::labelPill() const
{
    return {0, 0, qMax<qreal>(0, width() - kGap - valueWidth()), kHeight};
}

QRectF ValueRow::valuePill() const
{
    const qreal w = valueWidth();
    return {width() - w, 0, w, kHeight};
}

QSize ValueRow::sizeHint() const
{
    return {240, int(kHeight)};
}

QSize ValueRow::minimumSizeHint() const
{
    return {int(valueWidth() + kGap + 2 * kPadding), int(kHeight)};
}

void ValueRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeReset();
}

void ValueRow::placeReset()
{
    if (resetButton_) {
        const QRectF pill = labelPill();
        resetButton_->move(
            int(pill.right() - kPadding - kResetSide + 4), int(pill.center().y() - kResetSide / 2));
    }
}

void ValueRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF left = labelPill();
    const QRectF right = valuePill();
    fillPill(painter, left);
    fillPill(painter, right);

    const qreal resetRoom = resetButton_ ? kResetSide : 0;
    painter.setFont(labelFont());
    painter.setPen(Theme::textDim());
    painter.drawText(left.adjusted(kPadding, 0, -kPadding - resetRoom, 0),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);

    painter.setFont(valueFont());
    painter.setPen(Theme::text());
    painter.drawText(right, Qt::AlignCenter | Qt::TextSingleLine, value_);
}

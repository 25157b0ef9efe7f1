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
// Above and below a value that takes two lines.
constexpr qreal kLinePadding = 5;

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
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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

qreal ValueRow::valueWidthAt(int rowWidth) const
{
    // Wider than usual where the value asks for it ("800×450 · 12 FPS"), as far as the label
    // leaves room; beyond that the value takes a second line.
    const qreal whole = std::max(kValueWidth,
        std::ceil(QFontMetricsF(valueFont()).horizontalAdvance(value_) + 2 * kPadding));
    const qreal label = std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(label_))
        + 2 * kPadding + (resetButton_ ? kResetSide : 0);
    return std::max(kValueWidth, std::min(whole, rowWidth - kGap - label));
}

int ValueRow::heightAt(int rowWidth) const
{
    const qreal room = valueWidthAt(rowWidth) - 2 * kPadding;
    const QRectF text = QFontMetricsF(valueFont())
                            .boundingRect(QRectF(0, 0, std::max<qreal>(1, room), 1e6),
                                Qt::AlignCenter | Qt::TextWordWrap, value_);
    return int(std::max(kHeight, std::ceil(text.height() + 2 * kLinePadding)));
}

QRectF ValueRow::labelPill() const
{
    return {0, 0, qMax<qreal>(0, width() - kGap - valueWidthAt(width())), qreal(height())};
}

QRectF ValueRow::valuePill() const
{
    const qreal w = valueWidthAt(width());
    return {width() - w, 0, w, qreal(height())};
}

QSize ValueRow::sizeHint() const
{
    return {240, heightAt(240)};
}

QSize ValueRow::minimumSizeHint() const
{
    return {int(kValueWidth + kGap + 2 * kPadding), int(kHeight)};
}

bool ValueRow::hasHeightForWidth() const
{
    return true;
}

int ValueRow::heightForWidth(int width) const
{
    return heightAt(width);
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
    painter.drawText(
        right.adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter | Qt::TextWordWrap, value_);
}

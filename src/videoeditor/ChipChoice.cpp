#include "videoeditor/ChipChoice.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace
{
constexpr qreal kInset = 3;
constexpr qreal kSpacing = 3;
constexpr qreal kChipHeight = 26;
constexpr qreal kTrackRadius = 8;
constexpr qreal kChipRadius = 6;
constexpr qreal kMinColumn = 10;
constexpr qreal kLabelSize = 11.5;
constexpr qreal kSmallestScale = 0.8;
constexpr qreal kLabelMargin = 4;

QFont labelFont(qreal size, bool selected)
{
    return Theme::font(size, selected ? QFont::DemiBold : QFont::Medium);
}
} // namespace

ChipChoice::ChipChoice(const QList<Option>& options, const QVariant& selection,
    std::optional<int> columns, QWidget* parent)
    : QWidget(parent)
    , options_(options)
    , selection_(selection)
    , columns_(columns)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChipChoice::setSelection(const QVariant& value)
{
    if (selection_ == value)
        return;
    selection_ = value;
    update();
}

int ChipChoice::columnCount() const
{
    const int count = columns_ ? *columns_ : int(options_.size());
    return qMax(1, count);
}

int ChipChoice::rowCount() const
{
    const int columns = columnCount();
    return int((options_.size() + columns - 1) / columns);
}

QRectF ChipChoice::chipRect(int index) const
{
    if (index < 0 || index >= options_.size())
        return {};
    const int columns = columnCount();
    const qreal inner = qMax<qreal>(0, width() - 2 * kInset - (columns - 1) * kSpacing);
    const qreal columnWidth = inner / columns;
    const int row = index / columns;
    const int column = index % columns;
    return {kInset + column * (columnWidth + kSpacing), kInset + row * (kChipHeight + kSpacing),
        columnWidth, kChipHeight};
}

bool ChipChoice::isSelected(int index) const
{
    return index >= 0 && index < options_.size() && options_[index].first == selection_;
}

qreal ChipChoice::labelFontSize(int index) const
{
    const QRectF chip = chipRect(index);
    if (chip.isEmpty())
        return kLabelSize;
    const qreal room = chip.width() - 2 * kLabelMargin;
    const qreal natural = QFontMetricsF(labelFont(kLabelSize, isSelected(index)))
                              .horizontalAdvance(options_[index].second);
    if (natural <= room || natural <= 0)
        return kLabelSize;
    return qMax(kLabelSize * kSmallestScale, kLabelSize * room / natural);
}

QSize ChipChoice::sizeHint() const
{
    const int rows = rowCount();
    const qreal height = 2 * kInset + rows * kChipHeight + qMax(0, rows - 1) * kSpacing;
    qreal widest = 0;
    const QFontMetricsF metrics(labelFont(kLabelSize, true));
    for (const Option& option : options_)
        widest = qMax(widest, metrics.horizontalAdvance(option.second) + 2 * kLabelMargin);
    const int columns = columnCount();
    return {int(2 * kInset + columns * widest + (columns - 1) * kSpacing), int(height)};
}

QSize ChipChoice::minimumSizeHint() const
{
    const int columns = columnCount();
    return {int(2 * kInset + columns * kMinColumn + (columns - 1) * kSpacing), sizeHint().height()};
}

void ChipChoice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), kTrackRadius, kTrackRadius);
    painter.fillPath(track, Theme::Editor::fill());

    for (int i = 0; i < options_.size(); ++i) {
        const QRectF chip = chipRect(i);
        const bool selected = isSelected(i);
        if (selected) {
            QPainterPath shape;
            shape.addRoundedRect(chip, kChipRadius, kChipRadius);
            painter.fillPath(shape, Theme::Editor::fillSelected());
        }
        const QFont font = labelFont(labelFontSize(i), selected);
        painter.setFont(font);
        painter.setPen(selected ? Theme::text() : Theme::textDim());
        const QRectF textBox = chip.adjusted(kLabelMargin, 0, -kLabelMargin, 0);
        painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine,
            QFontMetricsF(font).elidedText(options_[i].second, Qt::ElideRight, textBox.width()));
    }
}

int ChipChoice::chipAt(const QPointF& pos) const
{
    for (int i = 0; i < options_.size(); ++i) {
        if (chipRect(i).contains(pos))
            return i;
    }
    return -1;
}

void ChipChoice::mousePressEvent(QMouseEvent* event)
{
    const int index = chipAt(event->position());
    if (event->button() != Qt::LeftButton || index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    selection_ = options_[index].first;
    update();
    emit selected(selection_);
}

void ChipChoice::mouseMoveEvent(QMouseEvent* event)
{
    // The pointing hand over the chips, the arrow over the gaps between them.
    if (chipAt(event->position()) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void ChipChoice::leaveEvent(QEvent* event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

#include "videoeditor/ChipChoice.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>

namespace
{
constexpr qreal kInset = 3;
constexpr qreal kSpacing = 3;
constexpr qreal kChipHeight = 26;
constexpr qreal kTrackRadius = 8;
constexpr qreal kChipRadius = 6;
constexpr qreal kMinColumn = 10;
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
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChipChoice::setSelection(const QVariant& value)
{
    if (selection_ == value)
        return;
    selection_ = value;
    update();
}

ChipChoice::Grid ChipChoice::grid(int width) const
{
    const qreal inner = qMax<qreal>(0, width - 2 * kInset);
    const int asked = askedColumns();
    for (int columns = asked;; --columns) {
        const QList<qreal> needs = columnNeeds(columns);
        const qreal room = qMax<qreal>(0, inner - (columns - 1) * kSpacing);
        qreal total = 0;
        for (const qreal need : needs)
            total += need;
        const bool fits = total <= room + 0.5;
        if (!fits && columns > 1)
            continue;
        // The room is shared evenly, except that a column whose label needs more than its
        // share keeps what it needs and the others share the rest.
        QList<qreal> sorted = needs;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        qreal left = room;
        int sharing = columns;
        for (const qreal need : sorted) {
            if (sharing == 1 || need <= left / sharing)
                break;
            left -= need;
            --sharing;
        }
        const qreal share = qMax<qreal>(0, left / sharing);
        Grid result{columns, {}};
        for (const qreal need : needs)
            result.widths.append(fits ? qMax(need, share) : room);
        return result;
    }
}

int ChipChoice::askedColumns() const
{
    return qMax(1, columns_ ? *columns_ : int(options_.size()));
}

QList<qreal> ChipChoice::columnNeeds(int columns) const
{
    QList<qreal> needs(columns, kMinColumn);
    for (int i = 0; i < options_.size(); ++i)
        needs[i % columns] = qMax(needs[i % columns], labelWidth(i));
    return needs;
}

int ChipChoice::rowsFor(int columns) const
{
    return int((options_.size() + columns - 1) / columns);
}

int ChipChoice::columnCount() const
{
    return grid(width()).columns;
}

int ChipChoice::rowCount() const
{
    return rowsFor(columnCount());
}

QRectF ChipChoice::chipRect(int index) const
{
    if (index < 0 || index >= options_.size())
        return {};
    const Grid g = grid(width());
    const int row = index / g.columns;
    const int column = index % g.columns;
    qreal x = kInset;
    for (int c = 0; c < column; ++c)
        x += g.widths[c] + kSpacing;
    return {x, kInset + row * (kChipHeight + kSpacing), g.widths[column], kChipHeight};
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

qreal ChipChoice::labelWidth(int index) const
{
    if (index < 0 || index >= options_.size())
        return 0;
    return QFontMetricsF(labelFont(kLabelSize, true)).horizontalAdvance(options_[index].second)
        + 2 * kLabelMargin;
}

namespace
{
qreal trackHeight(int rows)
{
    return 2 * kInset + rows * kChipHeight + qMax(0, rows - 1) * kSpacing;
}
} // namespace

int ChipChoice::heightForWidth(int width) const
{
    return qCeil(trackHeight(rowsFor(grid(width).columns)));
}

QSize ChipChoice::sizeHint() const
{
    // Equal columns asked for, each as wide as the widest label.
    const int columns = askedColumns();
    const QList<qreal> needs = columnNeeds(columns);
    const qreal widest = *std::max_element(needs.begin(), needs.end());
    const qreal width = 2 * kInset + columns * widest + (columns - 1) * kSpacing;
    return {qCeil(width), qCeil(trackHeight(rowsFor(columns)))};
}

QSize ChipChoice::minimumSizeHint() const
{
    return {int(2 * kInset + kMinColumn), heightForWidth(width())};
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

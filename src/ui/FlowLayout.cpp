#include "ui/FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(qreal spacing, QWidget* parent)
    : QLayout(parent)
    , spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QSizeF FlowLayout::measure(const QList<QSizeF>& sizes, std::optional<qreal> width, qreal spacing)
{
    const qreal available = width.value_or(kDefaultWidth);
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    for (const QSizeF& size : sizes) {
        if (x > 0 && x + size.width() > available) {
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        x += size.width() + spacing;
        lineHeight = qMax(lineHeight, size.height());
    }
    return {available, y + lineHeight};
}

QList<QPointF> FlowLayout::place(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing)
{
    QList<QPointF> origins;
    origins.reserve(sizes.size());
    qreal x = bounds.left();
    qreal y = bounds.top();
    qreal lineHeight = 0;
    for (const QSizeF& size : sizes) {
        if (x + size.width() > bounds.right() && x > bounds.left()) {
            x = bounds.left();
            y += lineHeight + spacing;
            lineHeight = 0;
        }
        origins.append({x, y});
        x += size.width() + spacing;
        lineHeight = qMax(lineHeight, size.height());
    }
    return origins;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    return qCeil(measure(itemSizes(), width, spacing_).height());
}

QSize FlowLayout::sizeHint() const
{
    return measure(itemSizes(), std::nullopt, spacing_).toSize();
}

QSize FlowLayout::minimumSize() const
{
    // Narrower than its widest item, a flow would have to squeeze that item.
    qreal widest = 0;
    for (const QSizeF& size : itemSizes())
        widest = qMax(widest, size.width());
    return {qCeil(widest), 0};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QSizeF> sizes = itemSizes();
    // QRect::right() is one short of the edge; the flow compares against the edge.
    const QRectF bounds(rect.x(), rect.y(), rect.width(), rect.height());
    const QList<QPointF> origins = place(sizes, bounds, spacing_);
    qsizetype i = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        item->setGeometry(QRectF(origins[i], sizes[i]).toRect());
        ++i;
    }
}

QList<QSizeF> FlowLayout::itemSizes() const
{
    QList<QSizeF> sizes;
    sizes.reserve(items_.size());
    // Hidden widgets take no place in the flow.
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty())
            sizes.append(QSizeF(item->sizeHint()));
    }
    return sizes;
}

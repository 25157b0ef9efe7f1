#include "notch/FilterChips.h"

#include "notch/ClipCard.h"
#include "notch/NotchModel.h"
#include "notch/TextLines.h"
#include "ui/HoverCursor.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace
{

constexpr qreal kRadius = 7;
constexpr qreal kSymbolSize = 10.5;

} // namespace

FilterChips::FilterChips(NotchModel& model, QList<ClipKind> kinds, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , kinds_(std::move(kinds))
{
    pointingHandOnHover(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&model_, &NotchModel::queryChanged, this, qOverload<>(&QWidget::update));
}

QString FilterChips::filterWord(ClipKind kind)
{
    return u'@' + ClipKinds::rawValue(kind);
}

bool FilterChips::isActive(const QString& query, ClipKind kind)
{
    return query.contains(filterWord(kind), Qt::CaseSensitive);
}

QString FilterChips::toggled(const QString& query, ClipKind kind, const QList<ClipKind>& kinds)
{
    const bool active = isActive(query, kind);
    QString q = query;
    for (ClipKind k : kinds)
        q.remove(filterWord(k), Qt::CaseSensitive);
    const QString rest = TextLines::trimmedHorizontally(q);
    if (active)
        return rest;
    return TextLines::trimmedHorizontally(filterWord(kind) + u' ' + rest) + u' ';
}

QRect FilterChips::chipRect(qsizetype index) const
{
    return {int(index) * (kChipSize + kSpacing), (height() - kChipSize) / 2, kChipSize, kChipSize};
}

void FilterChips::click(ClipKind kind)
{
    model_.setQuery(toggled(model_.query(), kind, kinds_));
}

QSize FilterChips::sizeHint() const
{
    const int n = int(kinds_.size());
    return {n * kChipSize + qMax(0, n - 1) * kSpacing, kChipSize};
}

qsizetype FilterChips::chipAt(QPoint pos) const
{
    for (qsizetype i = 0; i < kinds_.size(); ++i) {
        if (chipRect(i).contains(pos))
            return i;
    }
    return -1;
}

bool FilterChips::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qsizetype i = chipAt(help->pos());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), ClipKinds::label(kinds_[i]), this, chipRect(i));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void FilterChips::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString query = model_.query();
    for (qsizetype i = 0; i < kinds_.size(); ++i) {
        const bool active = isActive(query, kinds_[i]);
        const QRectF chip = chipRect(i);
        QPainterPath shape;
        shape.addRoundedRect(chip, kRadius, kRadius);
        painter.fillPath(shape, Theme::white(active ? 0.22 : 0.07));
        Symbols::draw(painter, chip, ClipCard::kindSymbol(kinds_[i]), kSymbolSize,
            Theme::white(active ? 1.0 : 0.6));
    }
}

void FilterChips::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const qsizetype i = chipAt(event->position().toPoint());
        if (i >= 0)
            click(kinds_[i]);
    }
    QWidget::mouseReleaseEvent(event);
}

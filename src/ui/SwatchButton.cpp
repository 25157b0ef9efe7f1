#include "ui/SwatchButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace
{
constexpr qreal kRadius = 8;
} // namespace

SwatchButton::Looks SwatchButton::compact()
{
    return {QSize(44, 32), false, Qt::white, Qt::white, 0.5, false};
}

SwatchButton::Looks SwatchButton::wide()
{
    return {
        QSize(70, 40), true, Theme::Editor::accent(), Theme::withOpacity(Qt::white, 0.1), 1, true};
}

SwatchButton::SwatchButton(Looks looks, Fill fill, QWidget* parent)
    : PaintedButton(parent)
    , looks_(std::move(looks))
    , fill_(std::move(fill))
{
    if (looks_.stretches) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(looks_.size.height());
    } else {
        setFixedSize(looks_.size);
    }
}

void SwatchButton::setChosen(bool chosen)
{
    if (chosen == chosen_)
        return;
    chosen_ = chosen;
    update();
}

QSize SwatchButton::sizeHint() const
{
    return looks_.size;
}

QSize SwatchButton::minimumSizeHint() const
{
    return looks_.stretches ? QSize(10, looks_.size.height()) : looks_.size;
}

void SwatchButton::paintButton(QPainter& painter)
{
    const QRectF area(rect());
    QPainterPath shape;
    shape.addRoundedRect(area, kRadius, kRadius);
    if (!fill_) {
        painter.fillPath(shape, QColor(142, 142, 147));
        Symbols::draw(painter, area, QStringLiteral("photo"), 13, Qt::white);
    } else {
        painter.fillPath(shape, fill_(area));
    }
    // Stroked inside the edge: the pen's middle runs half its width in.
    const qreal width = border();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(chosen_ ? looks_.ring : looks_.outline, width));
    painter.drawRoundedRect(area.adjusted(width / 2, width / 2, -width / 2, -width / 2),
        kRadius - width / 2, kRadius - width / 2);
    if (chosen_ && looks_.innerRing) {
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 1));
        painter.drawRoundedRect(area.adjusted(3, 3, -3, -3), kRadius - 2.5, kRadius - 2.5);
    }
}

#include "notch/VerticalToHorizontalScroll.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>

VerticalToHorizontalScroll* VerticalToHorizontalScroll::install(QAbstractScrollArea* area)
{
    return new VerticalToHorizontalScroll(area);
}

VerticalToHorizontalScroll::VerticalToHorizontalScroll(QAbstractScrollArea* area)
    : QObject(area)
    , area_(area)
{
    area_->viewport()->installEventFilter(this);
}

std::unique_ptr<QWheelEvent> VerticalToHorizontalScroll::converted(const QWheelEvent& event)
{
    // Both measures of the turn must be mostly vertical: wheels report angles, touchpads
    // pixels as well.
    const QPoint angle = event.angleDelta();
    const QPoint pixels = event.pixelDelta();
    const bool vertical = qAbs(angle.y()) > qAbs(angle.x())
        || (angle.isNull() && qAbs(pixels.y()) > qAbs(pixels.x()));
    if (!vertical)
        return nullptr;
    return std::make_unique<QWheelEvent>(event.position(), event.globalPosition(),
        QPoint(pixels.y(), 0), QPoint(angle.y(), 0), event.buttons(), event.modifiers(),
        event.phase(), event.inverted(), event.source());
}

bool VerticalToHorizontalScroll::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the strip is being destroyed its viewport still sends events
    // here, when the area is no longer a scroll area to ask.
    if (event->type() != QEvent::Wheel || watched != area_->viewport())
        return QObject::eventFilter(watched, event);
    const auto sideways = converted(*static_cast<QWheelEvent*>(event));
    if (!sideways)
        return false;
    // The scroll bar takes it directly; the strip never sees a vertical turn.
    QCoreApplication::sendEvent(area_->horizontalScrollBar(), sideways.get());
    event->setAccepted(sideways->isAccepted());
    return true;
}

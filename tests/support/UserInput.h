#pragma once

#include <QString>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

// Keys and the wheel sent the way a user's keys arrive: to the window system's window, which hands
// them to its focused widget, so that whatever watches the window sees them first. A widget that is
// not a window gets the focus first, as a click into it would give it.
inline void userKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!widget->isWindow())
        widget->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(widget->window()->windowHandle(), key, modifiers);
}

inline void userKeys(QWidget* widget, const QString& text)
{
    if (!widget->isWindow())
        widget->setFocus(Qt::OtherFocusReason);
    for (const QChar c : text)
        QTest::keyClick(widget->window()->windowHandle(), c.toLatin1());
}

// A turn of the wheel by `angleY` eighths of a degree over `target`, 5 pixels in from
// its corner, sent to its window as the window system sends it.
inline void userWheel(QWidget* target, int angleY)
{
    const QPointF at = target->mapTo(target->window(), QPointF(5, 5));
    QWheelEvent event(at, target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, angleY),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target->window()->windowHandle(), &event);
}

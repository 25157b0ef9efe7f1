#pragma once

// Mouse drags on a widget with modifiers held throughout, which QTest's moves cannot carry.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& at,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
        ? Qt::MouseButtons()
        : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Presses at the first point, moves through the others and releases at the last.
inline void drag(QWidget* widget, const std::vector<QPointF>& path,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(widget, QEvent::MouseButtonPress, path.front(), modifiers);
    for (size_t i = 1; i < path.size(); ++i)
        sendMouse(widget, QEvent::MouseMove, path[i], modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, path.back(), modifiers);
}

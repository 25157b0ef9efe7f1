#pragma once

#include "capture/AreaSelector.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

// Mouse input for a selection overlay, sent straight to it as the window system would.
inline void sendMouse(QWidget* view, QEvent::Type type, QPointF at, Qt::MouseButton button,
    Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {})
{
    QMouseEvent event(type, at, view->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(view, &event);
}

// Press, two moves and release with the left button.
inline void dragOn(QWidget* view, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {})
{
    sendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, modifiers);
    sendMouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    sendMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Waits until the selection that just ended has handed its answer over (the completion
// runs from the event loop a moment after the overlays go), so that whatever the answer
// leads to has happened by the time this returns.
inline bool selectorAnswered()
{
    return QTest::qWaitFor([] { return AreaSelector::completionsWaiting() == 0; }, 10000);
}

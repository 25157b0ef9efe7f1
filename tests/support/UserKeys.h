#pragma once

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Keys sent the way a user's keys arrive: to the window system's window, which hands them
// to its focused widget, so that whatever watches the window sees them first. A widget
// that is not a window gets the focus first, as a click into it would give it.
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

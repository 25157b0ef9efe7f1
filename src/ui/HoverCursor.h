#pragma once

#include <QCursor>

class QWidget;

// Shows a cursor while the mouse is over a widget. Qt keeps one cursor per widget and
// restores the one beneath when the mouse leaves or the widget goes away, so nested
// widgets with cursors of their own never leave one behind.
class HoverCursor
{
public:
    static void apply(QWidget* widget, const QCursor& cursor);
};

// The pointing hand over everything that can be clicked.
void pointingHandOnHover(QWidget* widget);

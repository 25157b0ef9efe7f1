#pragma once

#include <QPoint>
#include <QtGlobal>

// Counts multiple clicks as the desktop does: a press of the same button within the
// double-click interval of the previous press, and not farther from it than the
// double-click distance, continues the series.
class ClickCounter
{
public:
    // The count of this press: 1 for a fresh click, 2 for a double click and so on.
    int press(int button, quint32 timeMs, QPoint position, int intervalMs, int distance);
    // The count of the last press of `button` (0 when there was none).
    int countFor(int button) const { return button == button_ ? count_ : 0; }

private:
    int button_ = 0;
    int count_ = 0;
    quint32 time_ = 0;
    QPoint position_;
};

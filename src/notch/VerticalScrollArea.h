#pragma once

#include <QScrollArea>

// A scroll area on the notch's black: it scrolls `content` up and down only, sizes it to
// its own width, and draws no frame or background of its own; the scroll bar shows while
// there is more to see.
class VerticalScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit VerticalScrollArea(QWidget* content, QWidget* parent = nullptr);
};

#pragma once

#include "ui/PaintedButton.h"

// The notes tab's button that starts a new note: a symbol and a title on the left of a
// full-width bar in the accent colour. It has no hover highlight.
class NewNoteButton : public PaintedButton
{
    Q_OBJECT

public:
    explicit NewNoteButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;
    // No hover highlight: nothing to repaint.
    void hoverStateChanged() override { }
};

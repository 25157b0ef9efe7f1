#pragma once

#include "ui/PaintedButton.h"

// A small on/off switch without a label of its own: a capsule track with a round knob
// that sits on the right while on.
class MiniSwitch : public PaintedButton
{
    Q_OBJECT

public:
    explicit MiniSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;
};

#pragma once

#include "ui/PaintedButton.h"

#include <QColor>

// A small on/off switch without a label of its own: a capsule track with a round knob
// that sits on the right while on.
class Switch : public PaintedButton
{
    Q_OBJECT

public:
    struct Look {
        QColor onTrack;
        QColor offTrack;
        QColor knob;
        // The knob of a switch that takes no clicks.
        QColor disabledKnob;
        // How far the track stays inside the switch's rectangle on every side.
        qreal inset = 0;
    };
    // The look of the dark panels: the accent when on, a faint white track when off.
    static Look panelLook();

    // `help` is the tooltip, already localised.
    explicit Switch(const QString& help = {}, QWidget* parent = nullptr);
    Switch(const Look& look, const QString& help, QWidget* parent = nullptr);

    // Shows `on` without emitting anything: for a switch that follows its model.
    void follow(bool on);

    QColor trackColor() const;
    QColor knobColor() const;
    // The knob's square, in the switch's coordinates.
    QRectF knobRect() const;

    QSize sizeHint() const override { return {26, 15}; }

protected:
    void paintButton(QPainter& painter) override;

private:
    Look look_;
};

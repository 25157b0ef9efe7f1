#pragma once

#include "ui/PaintedButton.h"

#include <QColor>

// The meeting interface's borderless 30 × 30 symbol button. The whole square takes the
// click; a toggled-on button sits on a light rounded square, a hovered one on the hover
// fill.
class QuietButton : public PaintedButton
{
    Q_OBJECT

public:
    // `help` is the tooltip, already localised; `tint` colours the symbol while the
    // button is neither active nor hovered.
    QuietButton(const QString& symbol, const QString& help, bool active, const QColor& tint,
        QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    bool active() const { return active_; }
    void setActive(bool active);
    void setTint(const QColor& tint);

    // What is drawn right now: the symbol's colour and the square behind it
    // (transparent when there is none).
    QColor symbolColor() const;
    QColor backgroundColor() const;

    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintButton(QPainter& painter) override;

private:
    QString symbol_;
    bool active_;
    QColor tint_;
};

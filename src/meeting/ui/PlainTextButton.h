#pragma once

#include "ui/PaintedButton.h"

#include <QColor>
#include <QFont>

// A button that is only its text, in a font and colour of its own: no bezel, no fill.
class PlainTextButton : public PaintedButton
{
    Q_OBJECT

public:
    PlainTextButton(
        const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter) override;

private:
    QColor color_;
};

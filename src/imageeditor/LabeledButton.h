#pragma once

#include "ui/PaintedButton.h"

#include <QColor>

namespace vx
{

// A symbol and a title on a rounded fill: the editor's toolbar buttons with words.
class LabeledButton : public PaintedButton
{
    Q_OBJECT

public:
    // `title` and `help` are already localised; the symbol takes `tint` unless active.
    LabeledButton(const QString& symbol, const QString& title, const QString& help,
        const QColor& tint = Qt::white, QWidget* parent = nullptr);

    bool active() const { return active_; }
    void setActive(bool active);
    void setTitle(const QString& title);

    QColor fillColor() const;
    QColor symbolColor() const;

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    QString symbol_;
    QColor tint_;
    bool active_ = false;
};

} // namespace vx

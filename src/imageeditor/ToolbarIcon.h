#pragma once

#include "ui/PaintedButton.h"

namespace vx
{

// A symbol-only button of the editor's toolbar, `width` wide and 30 high. While
// disabled it ignores the mouse and draws its symbol faint; active wins over both.
class ToolbarIcon : public PaintedButton
{
    Q_OBJECT

public:
    ToolbarIcon(
        const QString& symbol, const QString& help, qreal width = 30, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    bool active() const { return active_; }
    void setActive(bool active);

    QColor fillColor() const;
    QColor symbolColor() const;

protected:
    void paintButton(QPainter& painter) override;
    void changeEvent(QEvent* event) override;

private:
    QString symbol_;
    bool active_ = false;
};

} // namespace vx

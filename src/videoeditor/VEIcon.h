#pragma once

#include "ui/PaintedButton.h"

#include <QColor>
#include <optional>

namespace vx
{

// The editor's square symbol button. Active draws the symbol white on the accent; a
// hovered button brightens its symbol to the tint, disabled or not, but only an enabled
// one gets a hover fill, and a disabled one ignores clicks.
class VEIcon : public PaintedButton
{
    Q_OBJECT

public:
    VEIcon(const QString& symbol, const QString& help, qreal size = 30,
        std::optional<QColor> tint = std::nullopt, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    bool active() const { return active_; }
    void setActive(bool active);
    bool disabled() const { return disabled_; }
    void setDisabled(bool disabled);
    void setTint(std::optional<QColor> tint);

    QColor symbolColor() const;
    // Transparent when nothing is drawn behind the symbol.
    QColor fillColor() const;

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString symbol_;
    qreal size_;
    std::optional<QColor> tint_;
    bool active_ = false;
    bool disabled_ = false;
};

} // namespace vx

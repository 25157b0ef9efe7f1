#pragma once

#include "ui/PaintedButton.h"

#include <QColor>
#include <optional>

// A square symbol button with a hover highlight and a tooltip. The whole square takes
// the click, not only the drawn symbol.
class IconButton : public PaintedButton
{
    Q_OBJECT

public:
    // `help` is already localised. Without a tint the symbol is drawn in the secondary
    // colour; `active` (a toggled-on state) draws it in the accent colour.
    IconButton(const QString& symbol, const QString& help, qreal size,
        std::optional<QColor> tint = std::nullopt, bool active = false, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    qreal symbolSize() const { return size_; }
    void setTint(std::optional<QColor> tint);
    bool active() const { return active_; }
    void setActive(bool active);

    // The colour the symbol is drawn in right now.
    QColor foregroundColor() const;

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    QString symbol_;
    qreal size_;
    std::optional<QColor> tint_;
    bool active_;
};

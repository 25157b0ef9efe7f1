#pragma once

#include "ui/PaintedButton.h"

#include <optional>

// A capsule-shaped text button with an optional symbol before its title, white on a
// light translucent capsule that brightens under the mouse.
class PillButton : public PaintedButton
{
    Q_OBJECT

public:
    // `title` is already localised.
    PillButton(const QString& title, std::optional<QString> symbol = std::nullopt,
        QWidget* parent = nullptr);

    std::optional<QString> symbol() const { return symbol_; }
    void setTitle(const QString& title);
    void setSymbol(std::optional<QString> symbol);
    // Where room is short, a button with a symbol shows only that; its title moves to
    // its tooltip.
    void setCompact(bool compact);
    bool compact() const { return compact_ && symbol_; }

    // The capsule's fill right now.
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter) override;

private:
    std::optional<QString> symbol_;
    bool compact_ = false;
};

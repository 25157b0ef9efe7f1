#pragma once

#include "ui/PaintedButton.h"

#include <QColor>
#include <QSize>
#include <optional>

// A borderless symbol button. The whole frame takes the click, not only the drawn symbol.
// Its look says what it draws at rest, under the mouse, toggled on and unavailable; each
// window family has a look of its own.
class SymbolButton : public PaintedButton
{
    Q_OBJECT

public:
    struct Look {
        QSize size;
        qreal symbolSize = 13;
        qreal radius = 7;
        // The symbol at rest.
        QColor symbol;
        // The symbol under the mouse, unavailable or not; none keeps the resting colour.
        std::optional<QColor> hoverSymbol;
        // Drawn under the mouse while the button is available.
        QColor hoverFill = Qt::transparent;
        QColor activeSymbol;
        // Drawn while toggled on; none draws as a button that is not.
        std::optional<QColor> activeFill;
        QColor unavailableSymbol;
    };

    // The notch and the translation windows: a square `symbolSize` + 15 wide, the symbol
    // in `tint` (the secondary colour without one), the accent while on.
    static Look panel(qreal symbolSize, std::optional<QColor> tint = std::nullopt);
    // The meeting window: 30 × 30, the symbol in `tint` at rest and in the text colour
    // under the mouse or while on.
    static Look quiet(const QColor& tint);
    // The video editor: a square `side` wide, a dim symbol that brightens to `tint` (the
    // text colour without one) under the mouse, white on the editor's accent while on.
    static Look editor(qreal side = 30, std::optional<QColor> tint = std::nullopt);
    // The image editor's toolbar: `width` × 30, white on the accent while on.
    static Look toolbar(qreal width = 30);

    // `help` is the tooltip, already localised.
    SymbolButton(
        const QString& symbol, const QString& help, const Look& look, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    const Look& look() const { return look_; }
    void setLook(const Look& look);
    bool active() const { return active_; }
    void setActive(bool active);
    // A dimmed button looks unavailable and ignores clicks, but keeps its tooltip and its
    // hover symbol; a disabled one looks the same.
    bool dimmed() const { return dimmed_; }
    void setDimmed(bool dimmed);

    // What is drawn right now: the symbol's colour and the fill behind it (transparent
    // when there is none).
    QColor symbolColor() const;
    QColor fillColor() const;

    QSize sizeHint() const override { return look_.size; }

protected:
    void paintButton(QPainter& painter) override;
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;

private:
    bool unavailable() const { return dimmed_ || !isEnabled(); }

    QString symbol_;
    Look look_;
    bool active_ = false;
    bool dimmed_ = false;
};

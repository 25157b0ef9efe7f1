#pragma once

#include "ui/FlashButton.h"

class MainQueue;

// A small symbol-and-title button of the popup's footer. After a click its symbol turns
// into a check mark for a second, whatever the click did.
class FooterButton : public FlashButton
{
    Q_OBJECT

public:
    static constexpr int kDoneMs = 1000;

    // `title` is already localised.
    FooterButton(
        const QString& symbol, const QString& title, MainQueue& queue, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    bool done() const { return flashing(); }
    // The symbol drawn right now.
    QString shownSymbol() const;
    // The highlight behind the label right now.
    QColor fillColor() const;

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    QString symbol_;
};

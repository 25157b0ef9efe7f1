#pragma once

#include "translate/FlashButton.h"

// A rounded text button of the dark windows: filled with the accent colour when it is
// the prominent one, otherwise a faint white that brightens under the mouse.
class TextButton : public FlashButton
{
    Q_OBJECT

public:
    // `title` and `help` (the tooltip) are already localised.
    TextButton(
        const QString& title, const QString& help, bool prominent, QWidget* parent = nullptr);

    bool prominent() const { return prominent_; }
    // The fill right now.
    QColor fillColor() const;

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    bool prominent_;
};

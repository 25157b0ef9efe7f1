#pragma once

#include "ui/PaintedButton.h"

#include <QVariantAnimation>

class PanelWindowHints;

// The round button offered beside a fresh selection: a pink-to-orange circle with the
// translate symbol, which grows a little under the mouse. A click anywhere in its
// square's circle opens the translation.
class TranslateBubbleIcon : public PaintedButton
{
    Q_OBJECT

public:
    static constexpr qreal kSide = 34;
    static constexpr qreal kCircle = 26;
    static constexpr qreal kHoverScale = 1.12;

    explicit TranslateBubbleIcon(PanelWindowHints& hints, QWidget* parent = nullptr);

    // The circle's scale right now, part way through the spring or at rest.
    qreal scale() const { return scale_; }
    // The painted circle's diameter right now.
    qreal circleDiameter() const { return kCircle * scale_; }

    QSize sizeHint() const override;

signals:
    // The painted circle changed size.
    void circleChanged();

protected:
    void paintButton(QPainter& painter) override;
    void hoverStateChanged() override;
    bool hitButton(const QPoint& pos) const override;

private:
    PanelWindowHints& hints_;
    qreal scale_ = 1.0;
    QVariantAnimation grow_;
};

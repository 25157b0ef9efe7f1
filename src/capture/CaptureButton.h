#pragma once

#include "capture/CaptureItem.h"
#include "ui/PaintedButton.h"

// A large button of the capture tab: the symbol with the hot key across from it, the
// title, and the one-line description on up to two lines.
class CaptureButton : public PaintedButton
{
    Q_OBJECT

public:
    static constexpr int kMinWidth = 112;
    static constexpr int kHeight = 84;

    explicit CaptureButton(const CaptureItem& item, QWidget* parent = nullptr);

    const CaptureItem& item() const { return item_; }
    QSize sizeHint() const override { return {kMinWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter) override;

private:
    CaptureItem item_;
};

// A quick-action chip: the symbol and title on a capsule of the item's colour.
class QuickChip : public PaintedButton
{
    Q_OBJECT

public:
    explicit QuickChip(const CaptureItem& item, QWidget* parent = nullptr);

    const CaptureItem& item() const { return item_; }
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    QFont labelFont() const;

    CaptureItem item_;
};

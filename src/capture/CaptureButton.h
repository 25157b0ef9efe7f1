#pragma once

#include "capture/CaptureItem.h"
#include "ui/PaintedButton.h"

#include <QStringList>

// A large button of the capture tab: the symbol with the hot key across from it, the
// title, and the one-line description on up to two lines. Its layout gives it the width
// its texts need where the row has room; narrower, the title takes a second line, its
// words whole, and the description gives up lines, ending in "…", while the tooltip holds
// it whole.
class CaptureButton : public PaintedButton
{
    Q_OBJECT

public:
    static constexpr int kMinWidth = 112;
    // Room for a title on two lines with its description on two more below it, as
    // languages with long words need where the row is narrow.
    static constexpr int kHeight = 104;

    explicit CaptureButton(const CaptureItem& item, QWidget* parent = nullptr);

    const CaptureItem& item() const { return item_; }
    // As wide as its texts need: the title on one line, the subtitle on two, the hot key
    // beside the symbol.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {kMinWidth, kHeight}; }
    // Where the symbol is drawn; the hot key keeps clear of it.
    QRectF symbolRect() const;

protected:
    void paintButton(QPainter& painter) override;

private:
    // The title and the description as painted at the button's width, a line apart.
    QStringList titleLines() const;
    QStringList subtitleLines() const;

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

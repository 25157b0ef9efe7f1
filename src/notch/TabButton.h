#pragma once

#include "notch/NotchTab.h"
#include "ui/PaintedButton.h"

#include <QVariantAnimation>

// One tab of the open panel's top bar: the tab's symbol (filled when selected) on a
// capsule that lights up when selected or under the mouse. The title shows beside the
// symbol when selected, under the mouse, and always for the capture and meeting tabs.
class TabButton : public PaintedButton
{
    Q_OBJECT

public:
    static constexpr int kHoverMs = 120;

    TabButton(NotchTab tab, QWidget* parent = nullptr);

    // The symbol that stands for a tab.
    static QString symbolOf(NotchTab tab);

    NotchTab tab() const { return tab_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    // The symbol drawn now: the tab's, with ".fill" when selected and the set has one.
    QString symbolName() const;
    bool showsTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter) override;
    void hoverStateChanged() override;

private:
    NotchTab tab_;
    bool selected_ = false;
    // The hover light, 0 to 1, moving over kHoverMs.
    qreal hoverLight_ = 0;
    QVariantAnimation hoverAnimation_;
};

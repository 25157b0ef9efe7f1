#pragma once

#include "notch/NotchTab.h"

#include <QAbstractButton>
#include <QVariantAnimation>

// One tab of the open panel's top bar: the tab's symbol (filled when selected) on a
// capsule that lights up when selected or under the mouse. The title shows beside the
// symbol when selected, under the mouse, and always for the capture and meeting tabs.
class TabButton : public QAbstractButton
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
    bool hovered() const { return hover_; }
    // The symbol drawn now: the tab's, with ".fill" when selected and the set has one.
    QString symbolName() const;
    bool showsTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHover(bool hover);

    NotchTab tab_;
    bool selected_ = false;
    bool hover_ = false;
    // The hover light, 0 to 1, moving over kHoverMs.
    qreal hoverLight_ = 0;
    QVariantAnimation hoverAnimation_;
};

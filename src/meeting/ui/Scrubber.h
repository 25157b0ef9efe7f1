#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The thin seek bar of the meeting review: a position within a total, drawn as a filled
// track that thickens and shows a knob while the mouse is over it. A press anywhere on
// the bar and every move of the held mouse, inside the bar or beyond its ends, set the
// position; the bar only reports it, the caller decides what it means.
class Scrubber : public QWidget
{
    Q_OBJECT

public:
    explicit Scrubber(double total, QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    double total() const { return total_; }
    void setTotal(double total);
    bool hovered() const { return hovered_; }
    // Where the fill ends: value ÷ total of the width, kept within the bar.
    qreal fillWidth() const;

    QSize sizeHint() const override { return {200, 28}; }

signals:
    // The user pressed or dragged to `value`.
    void valueEdited(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void editAt(qreal x);
    void setHovered(bool hovered);

    double value_ = 0;
    double total_;
    bool hovered_ = false;
    // 0 at rest, 1 hovered; eased in between.
    qreal hoverAmount_ = 0;
    QVariantAnimation hoverAnimation_;
};

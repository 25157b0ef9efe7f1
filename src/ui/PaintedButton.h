#pragma once

#include <QAbstractButton>

class QPainter;

// The base of the program's painted buttons: it shows the pointing hand, never takes the
// keyboard focus unless a subclass asks for it, follows the mouse coming and going, and
// hands paintButton() an antialiased painter.
class PaintedButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PaintedButton(QWidget* parent = nullptr);

    // The mouse is over the button.
    bool hovered() const { return hovered_; }

signals:
    // The mouse entered (true) or left (false).
    void hoverChanged(bool hovering);

protected:
    // Draws the button on `painter`, which covers the whole button with antialiasing on.
    virtual void paintButton(QPainter& painter) = 0;
    // The mouse came or went; the default repaints.
    virtual void hoverStateChanged();

    // Fills the button's rectangle with rounded corners of `radius`.
    void fillRounded(QPainter& painter, qreal radius, const QColor& fill) const;
    // Fills the button's rectangle as a capsule: round ends of half its height.
    void fillCapsule(QPainter& painter, const QColor& fill) const;

    void paintEvent(QPaintEvent* event) final;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    bool hovered_ = false;
};

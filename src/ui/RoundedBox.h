#pragma once

#include <QColor>
#include <QWidget>

// A rounded rectangle filled with one colour, behind whatever is laid out in it (a text
// field's box, a text well). Painted, not styled: a style sheet would hand the desktop's
// colours to the widgets inside.
class RoundedBox : public QWidget
{
public:
    RoundedBox(const QColor& fill, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    qreal radius_;
};

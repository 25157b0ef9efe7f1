#pragma once

#include <QWidget>

class QPainter;

// The light grey grid of 8-pixel cells painted behind pictures, where transparent parts
// show through. The top-left cell is the darker one.
class Checkerboard : public QWidget
{
    Q_OBJECT

public:
    explicit Checkerboard(QWidget* parent = nullptr);

    static constexpr int kCell = 8;
    static QColor lightColor();
    static QColor darkColor();

    // Fills `area` (its origin is the grid's origin), cutting cells at its edges.
    static void paint(QPainter& painter, const QRectF& area);

protected:
    void paintEvent(QPaintEvent* event) override;
};

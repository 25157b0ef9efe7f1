#pragma once

#include "video/Segment.h"

#include <QWidget>
#include <functional>
#include <optional>

// Over the paused picture while a zoom is selected: the part of the frame the zoom will
// fill, clear inside a purple frame with everything around it dimmed, and the factor in a
// tag. A press or a drag anywhere moves the zoom's focus to the pointer, as a point of
// the frame normalised to 0…1.
class ZoomFocusOverlay : public QWidget
{
    Q_OBJECT

public:
    using Focus = std::function<void(QPointF normalised)>;

    ZoomFocusOverlay(Focus onFocus, QWidget* parent = nullptr);

    void setZoom(const Segment& zoom);
    // The clear frame in the overlay's own points.
    QRectF focusRect() const;
    // Where the factor's tag sits.
    QRectF tagRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void focusAt(const QPointF& pos);

    Focus onFocus_;
    Segment zoom_;
};

// Over the paused picture while a blur is selected: its area as a dashed blue rectangle.
// A drag that starts inside moves the rectangle, one that starts outside draws a new one
// between the start and the pointer. Each step reports a normalised rectangle; a press
// that moves less than two points reports nothing.
class BlurRectOverlay : public QWidget
{
    Q_OBJECT

public:
    using Change = std::function<void(QRectF normalised)>;
    enum class Mode { undecided, moving, drawing };

    BlurRectOverlay(Change onChange, QWidget* parent = nullptr);

    void setRect(const QRectF& normalised);
    // Forgets a drag in progress, as a freshly shown overlay would.
    void resetDrag();
    Mode mode() const { return mode_; }
    // The rectangle in the overlay's own points.
    QRectF shownRect() const;

    // One step of a drag from `start` to `location` (overlay points) over a rectangle that
    // was `origin` when the drag began; `size` is the overlay's.
    static QRectF moved(const QRectF& origin, QPointF translation, QSizeF size);
    static QRectF drawn(QPointF start, QPointF location, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Change onChange_;
    QRectF rect_;
    std::optional<QPointF> pressAt_;
    std::optional<QRectF> origin_;
    Mode mode_ = Mode::undecided;
};

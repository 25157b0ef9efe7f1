#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <optional>

class QScreen;

// A picture kept floating above the other windows: frameless, dragged by its body,
// resized with the wheel around its centre, closed by a double click or Esc. Any number
// may be open; each lives until it is closed. Main thread only.
class PinnedImageWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal kMinWidth = 80;
    static constexpr qreal kMaxWidth = 3000;
    // Distance from the right and top edges of the screen's free area.
    static constexpr qreal kMargin = 30;
    // What one notch of a plain mouse wheel counts as, in the units of a touchpad's
    // pixel scrolling: a tenth larger or smaller per notch.
    static constexpr qreal kWheelNotch = 10;

    // Room kept between a new pin and a window it opens beside.
    static constexpr qreal kGap = 12;

    // Shows `image` (of `scale` pixels per point) in a new window near the top-right
    // corner of `screen`'s free area (the primary screen when none is given), or, where
    // that would cover the program's own windows, at the nearest place that does not
    // (see placed()). Nothing is shown, and null returned, when there is no screen at all.
    static PinnedImageWindow* pin(const QImage& image, qreal scale, QScreen* screen = nullptr);
    // The windows that are open now, oldest first.
    static QList<PinnedImageWindow*> openPins();

    // Where a picture of `pixels` at `scale` opens on a screen whose free area is
    // `available`: at most half its width and 60 % of its height, never enlarged.
    static QRectF initialFrame(const QSize& pixels, qreal scale, const QRectF& available);
    // What a new pin keeps off, in screen coordinates: the frames of the program's open
    // windows, and inside them the controls (buttons, fields, sliders, tabs).
    struct Obstacles {
        QList<QRectF> windows;
        QList<QRectF> controls;
    };
    // Those of the program's windows that are shown on `available` now, pins aside.
    static Obstacles obstacles(const QRectF& available);
    // Where `frame` (as initialFrame() gives it) opens among `obstacles`: where it is when
    // it covers no window; else the nearest place inside `available` beside or between
    // them that covers no window, else the nearest that covers no control; where it is
    // when every place covers one.
    static QRectF placed(const QRectF& frame, const QRectF& available, const Obstacles& obstacles);
    // `frame` after a wheel turn of `delta`: 1 % of width per unit, the width held within
    // kMinWidth…kMaxWidth, the height following in proportion, the centre kept.
    static QRectF resizedFrame(const QRectF& frame, qreal delta);

    QRectF frame() const { return frame_; }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    PinnedImageWindow(const QImage& image, const QRectF& frame);
    void setFrame(const QRectF& frame);

    QImage image_;
    // Kept in fractions so that many small wheel steps do not drift the proportions.
    QRectF frame_;
    QPointF dragOffset_;
    bool systemMove_ = false;
    // Where the left button went down; a move starts once the pointer has left it by the
    // drag distance.
    std::optional<QPointF> pressedAt_;
    bool moving_ = false;
};

#include "videoeditor/StageOverlays.h"

#include "ui/Theme.h"
#include "video/TimeTexts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace
{
constexpr qreal kFrameRadius = 4;
constexpr qreal kFrameWidth = 2.5;
constexpr qreal kDragThreshold = 2;
constexpr qreal kMinDrawn = 0.01;

QFont tagFont()
{
    return Theme::font(11, QFont::Bold);
}

QColor systemBlue()
{
    return QColor(10, 132, 255);
}
} // namespace

ZoomFocusOverlay::ZoomFocusOverlay(Focus onFocus, QWidget* parent)
    : QWidget(parent)
    , onFocus_(std::move(onFocus))
{
    setCursor(Qt::CrossCursor);
}

void ZoomFocusOverlay::setZoom(const Segment& zoom)
{
    zoom_ = zoom;
    update();
}

QRectF ZoomFocusOverlay::focusRect() const
{
    const qreal s = zoom_.scale > 0 ? zoom_.scale : 1;
    const qreal w = width() / s;
    const qreal h = height() / s;
    return {zoom_.center.x() * width() - w / 2, zoom_.center.y() * height() - h / 2, w, h};
}

QRectF ZoomFocusOverlay::tagRect() const
{
    const QRectF r = focusRect();
    const QFontMetricsF metrics(tagFont());
    return {r.x() + 6, r.y() + 6, metrics.horizontalAdvance(formatScale(zoom_.scale)) + 12,
        metrics.height() + 4};
}

void ZoomFocusOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = focusRect();
    QPainterPath dimming;
    dimming.setFillRule(Qt::OddEvenFill);
    dimming.addRect(QRectF(rect()));
    dimming.addRect(r);
    painter.fillPath(dimming, QColor::fromRgbF(0, 0, 0, 0.55f));

    QPainterPath frame;
    const qreal half = kFrameWidth / 2;
    frame.addRoundedRect(r.adjusted(half, half, -half, -half), kFrameRadius, kFrameRadius);
    painter.setPen(QPen(Theme::systemPurple(), kFrameWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);

    const QRectF tag = tagRect();
    QPainterPath capsule;
    capsule.addRoundedRect(tag, tag.height() / 2, tag.height() / 2);
    painter.fillPath(capsule, Theme::systemPurple());
    painter.setFont(tagFont());
    painter.setPen(Qt::white);
    painter.drawText(tag, Qt::AlignCenter, formatScale(zoom_.scale));
}

void ZoomFocusOverlay::focusAt(const QPointF& pos)
{
    if (width() <= 0 || height() <= 0 || !onFocus_)
        return;
    onFocus_(QPointF(pos.x() / width(), pos.y() / height()));
}

void ZoomFocusOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        focusAt(event->position());
}

void ZoomFocusOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        focusAt(event->position());
}

BlurRectOverlay::BlurRectOverlay(Change onChange, QWidget* parent)
    : QWidget(parent)
    , onChange_(std::move(onChange))
{
    setCursor(Qt::CrossCursor);
}

void BlurRectOverlay::setRect(const QRectF& normalised)
{
    rect_ = normalised;
    update();
}

void BlurRectOverlay::resetDrag()
{
    pressAt_.reset();
    origin_.reset();
    mode_ = Mode::undecided;
}

QRectF BlurRectOverlay::shownRect() const
{
    return {rect_.x() * width(), rect_.y() * height(), rect_.width() * width(),
        rect_.height() * height()};
}

QRectF BlurRectOverlay::moved(const QRectF& o, QPointF t, QSizeF size)
{
    qreal x = o.x() + t.x() / size.width();
    x = std::min(std::max(x, 0.0), 1 - o.width());
    qreal y = o.y() + t.y() / size.height();
    y = std::min(std::max(y, 0.0), 1 - o.height());
    return {x, y, o.width(), o.height()};
}

QRectF BlurRectOverlay::drawn(QPointF s, QPointF l, QSizeF size)
{
    const qreal w = std::max(std::abs(l.x() - s.x()) / size.width(), kMinDrawn);
    const qreal h = std::max(std::abs(l.y() - s.y()) / size.height(), kMinDrawn);
    return {std::min(l.x(), s.x()) / size.width(), std::min(l.y(), s.y()) / size.height(), w, h};
}

void BlurRectOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF p = shownRect();
    QPainterPath shape;
    shape.addRoundedRect(p.adjusted(1, 1, -1, -1), kFrameRadius, kFrameRadius);
    QColor fill = systemBlue();
    fill.setAlphaF(0.12f);
    painter.fillPath(shape, fill);
    QPen dashed(QColor::fromRgbF(0.2f, 0.6f, 1.0f), 2);
    // Qt counts dashes in pen widths: 6 on, 4 off in points.
    dashed.setDashPattern({3, 2});
    painter.setPen(dashed);
    painter.drawPath(shape);
}

void BlurRectOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    resetDrag();
    pressAt_ = event->position();
}

void BlurRectOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton) || width() <= 0 || height() <= 0)
        return;
    const QPointF location = event->position();
    const QPointF translation = location - *pressAt_;
    if (!origin_) {
        // A press that has not yet moved two points is still a click.
        if (std::hypot(translation.x(), translation.y()) < kDragThreshold)
            return;
        origin_ = rect_;
        // Left and top edges count as inside, right and bottom ones do not.
        mode_ = shownRect().contains(*pressAt_) && pressAt_->x() < shownRect().right()
                && pressAt_->y() < shownRect().bottom()
            ? Mode::moving
            : Mode::drawing;
    }
    const QSizeF size(width(), height());
    const QRectF reported = mode_ == Mode::moving ? moved(*origin_, translation, size)
                                                  : drawn(*pressAt_, location, size);
    if (onChange_)
        onChange_(reported);
}

void BlurRectOverlay::mouseReleaseEvent(QMouseEvent*)
{
    resetDrag();
}

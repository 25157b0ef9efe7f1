#include "video/FXState.h"

#include "video/FrameEffects.h"

#include <QPainter>
#include <algorithm>

namespace vx
{

namespace
{

// Below this the zoom is not worth a resample.
constexpr double kNoZoom = 1.001;

// The part of a W × H frame that a zoom shows, in image pixels.
QRectF zoomWindow(const FXState::Zoom& zoom, QSize frame)
{
    const double W = frame.width();
    const double H = frame.height();
    const double w = W / zoom.factor;
    const double h = H / zoom.factor;
    const QRectF up(zoom.focus.x() * W - w / 2, (1 - zoom.focus.y()) * H - h / 2, w, h);
    return toImageRect(up, H);
}

} // namespace

void FXState::setEdit(VideoEdit edit)
{
    std::lock_guard guard(lock_);
    edit_ = std::move(edit);
}

VideoEdit FXState::edit() const
{
    std::lock_guard guard(lock_);
    return edit_;
}

FXState::Zoom FXState::zoom(const std::vector<Segment>& segments, double t)
{
    const auto found = std::find_if(segments.begin(), segments.end(),
        [t](const Segment& s) { return s.kind == SegKind::zoom && s.start <= t && t <= s.end; });
    if (found == segments.end())
        return {};
    const Segment& s = *found;
    const double ramp = std::min((s.end - s.start) * 0.5, 0.45);
    // A zoom of no length has no time to ease in: it shows nothing rather than 0 / 0.
    const double p = ramp > 0 ? std::min({(t - s.start) / ramp, 1.0, (s.end - t) / ramp}) : 0.0;
    const double eased = p * p * (3 - 2 * p);
    const double z = 1 + (s.scale - 1) * eased;
    const double half = 0.5 / z;
    const auto limit = [half](double v) { return std::min(std::max(v, half), 1 - half); };
    return {z, QPointF(limit(s.center.x()), limit(s.center.y()))};
}

QImage FXState::render(const QImage& frame, const VideoEdit& edit, double t)
{
    QImage working = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (working.isNull())
        return working;
    const QSize size = working.size();

    for (const Segment& s : edit.segments) {
        if (s.kind != SegKind::blur || t < s.start || t > s.end)
            continue;
        hideArea(working, blurArea(s.rect, size), s.blurStyle);
    }

    if (!edit.raw) {
        const Zoom z = zoom(edit.segments, t);
        if (z.factor > kNoZoom) {
            QImage zoomed(size, QImage::Format_ARGB32_Premultiplied);
            if (zoomed.isNull())
                return zoomed;
            QPainter painter(&zoomed);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), working, zoomWindow(z, size));
            painter.end();
            working = std::move(zoomed);
        }
    }
    return working;
}

} // namespace vx

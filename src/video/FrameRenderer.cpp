#include "video/FrameRenderer.h"

#include "media/BackdropPreset.h"
#include "media/GaussianBlur.h"
#include "video/FrameEffects.h"
#include "video/TitleImage.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{

// Below this the zoom is not worth a resample.
constexpr double kNoZoom = 1.001;
// The blurred picture behind a video is made this many sigmas wide, then stretched: a
// blur that wide keeps nothing a full-size one would show.
constexpr double kBackdropSigmas = 30;
constexpr double kReducedSigma = 6;

// The part of a W × H frame that a zoom shows, in image pixels.
QRectF zoomWindow(const FrameRenderer::Zoom& zoom, QSize frame)
{
    const double W = frame.width();
    const double H = frame.height();
    const double w = W / zoom.factor;
    const double h = H / zoom.factor;
    const QRectF up(zoom.focus.x() * W - w / 2, (1 - zoom.focus.y()) * H - h / 2, w, h);
    return toImageRect(up, H);
}

const BackdropPreset& presetOf(const Backdrop& backdrop)
{
    static const BackdropPreset fallback{-1, {0.38, 0.36, 0.98, 1}, {0.85, 0.35, 0.95, 1}, false};
    const BackdropPreset* found = BackdropPreset::find(backdrop.preset);
    return found ? *found : fallback;
}

// Makes `to` a copy of `from`, in the buffer `to` already has where that is of the right
// size and format and `to` alone holds it.
QImage& copyInto(QImage& to, const QImage& from)
{
    if (to.size() != from.size() || to.format() != from.format())
        to = QImage(from.size(), from.format());
    if (to.isNull()) {
        to = from.copy();
        return to;
    }
    const size_t row = size_t(from.width()) * size_t(from.depth() / 8);
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(to.scanLine(y), from.constScanLine(y), row);
    return to;
}

// A copy of `frame` in a buffer this thread keeps: frame-sized buffers allocated afresh
// for every frame cost more in page faults than the drawing on them.
QImage& scratchCopy(const QImage& frame)
{
    thread_local QImage scratch;
    return copyInto(scratch, frame);
}

// A picture of `size` for this thread to draw a result into, to be drawn over entirely:
// one of the few buffers the thread keeps that nobody holds any longer (a preview keeps
// the last pictures it showed), else a new one. Draw into it while it is held only here,
// then hand out copies of it: a picture shared while drawn would be copied first.
QImage& resultCanvas(QSize size)
{
    thread_local std::array<QImage, 3> kept;
    thread_local size_t turn = 0;
    for (QImage& image : kept) {
        if (image.size() == size && image.isDetached())
            return image;
    }
    // All held (or of another size): the next in turn goes to whoever holds it.
    QImage& image = kept[turn++ % kept.size()];
    image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    return image;
}

// `part` of `image` stretched over the whole of `out`, bilinear.
bool stretchInto(const QImage& image, const QRectF& part, QImage& out)
{
    if (out.isNull())
        return false;
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(out.rect()), image, part);
    return true;
}

// The picture preset's background: the frame blurred with a sigma of 1/30 of its width,
// livelier and a little darker, drawn over the whole of `out`. Blurred at a reduced size,
// where it costs next to nothing.
bool pictureBackground(const QImage& source, QImage& out)
{
    const QSize frame = out.size();
    const double scale = std::min(1.0, kReducedSigma * kBackdropSigmas / frame.width());
    const QSize reduced(std::max(1, int(std::lround(frame.width() * scale))),
        std::max(1, int(std::lround(frame.height() * scale))));
    QImage small
        = gaussianBlur(source.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            frame.width() / kBackdropSigmas * reduced.width() / frame.width());
    if (small.isNull())
        return false;
    adjustColours(small, 1.3, -0.06);
    return stretchInto(small, small.rect(), out);
}

// Whether a blur area or a title may be drawn over the frame at source time `t`.
bool drawsOver(const VideoEdit& edit, double t)
{
    return std::any_of(edit.segments.begin(), edit.segments.end(), [t](const Segment& s) {
        if (t < s.start || t > s.end)
            return false;
        return (s.kind == SegmentKind::blur && !s.rect.isEmpty())
            || (s.kind == SegmentKind::title && !s.text.isEmpty());
    });
}

} // namespace

// What a backdrop looks like apart from the frame itself, for one frame size: worked out
// once and shared by every frame (and thread) while the backdrop stays the same.
struct FrameRenderer::Plate {
    QSize frame;
    Backdrop backdrop;
    // Where the frame goes, and its corner radius, in pixels.
    QRectF inner;
    double corner = 0;
    // The gradient with the shadow on it; null for the picture preset.
    QImage background;
    // Placed by its offset(); null without a shadow.
    QImage shadow;
    // The rounded corners: a pixel box at each corner of `inner` and the coverage of the
    // rounded outline in it. Everywhere else the outline is the rectangle itself.
    struct Corner {
        QRect box;
        QImage mask;
    };
    std::vector<Corner> corners;

    // The aspect setting does not count: videos keep their own shape.
    bool matches(QSize size, const Backdrop& b) const
    {
        return frame == size && backdrop.preset == b.preset && backdrop.padding == b.padding
            && backdrop.radius == b.radius && backdrop.shadow == b.shadow;
    }

    static std::shared_ptr<const Plate> make(QSize frame, const Backdrop& backdrop)
    {
        auto plate = std::make_shared<Plate>();
        plate->frame = frame;
        plate->backdrop = backdrop;
        const double W = frame.width();
        const double H = frame.height();
        Backdrop automatic = backdrop;
        automatic.enabled = true;
        automatic.aspect = 0;
        const QSize canvas = automatic.layout(frame).canvas;
        if (canvas.isEmpty())
            return nullptr;
        const double k = std::min(W / canvas.width(), H / canvas.height());
        plate->inner = QRectF((W - W * k) / 2, (H - H * k) / 2, W * k, H * k);
        plate->corner = std::min(W, H) * backdrop.radius * k;
        QPainterPath outline;
        outline.addRoundedRect(plate->inner, plate->corner, plate->corner);

        if (backdrop.shadow) {
            const double s = std::max(W, H) * 0.02;
            plate->shadow = shadowOf(outline, 0.4 * s, s, 0.5);
        }
        const BackdropPreset& preset = presetOf(backdrop);
        if (!preset.usesImage) {
            plate->background = QImage(frame, QImage::Format_ARGB32_Premultiplied);
            if (plate->background.isNull())
                return nullptr;
            QPainter painter(&plate->background);
            const QRectF whole(plate->background.rect());
            painter.fillRect(whole, preset.style(whole));
            if (!plate->shadow.isNull())
                painter.drawImage(plate->shadow.offset(), plate->shadow);
        }

        if (plate->corner > 0) {
            const QRectF& in = plate->inner;
            const int side = std::min({int(std::ceil(plate->corner)) + 2,
                int(std::ceil(in.width())), int(std::ceil(in.height()))});
            const int left = int(std::floor(in.left()));
            const int top = int(std::floor(in.top()));
            const int right = int(std::ceil(in.right())) - side;
            const int bottom = int(std::ceil(in.bottom())) - side;
            for (QPoint at : {QPoint(left, top), QPoint(right, top), QPoint(left, bottom),
                     QPoint(right, bottom)}) {
                Corner c{QRect(at, QSize(side, side)),
                    QImage(side, side, QImage::Format_ARGB32_Premultiplied)};
                if (c.mask.isNull())
                    return nullptr;
                c.mask.fill(Qt::transparent);
                QPainter painter(&c.mask);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(-at);
                painter.fillPath(outline, Qt::white);
                painter.end();
                plate->corners.push_back(std::move(c));
            }
        }
        return plate;
    }
};

void FrameRenderer::setEdit(VideoEdit edit)
{
    std::lock_guard guard(lock_);
    edit_ = std::move(edit);
}

VideoEdit FrameRenderer::edit() const
{
    std::lock_guard guard(lock_);
    return edit_;
}

FrameRenderer::Zoom FrameRenderer::zoom(const std::vector<Segment>& segments, double t)
{
    const auto found = std::find_if(segments.begin(), segments.end(), [t](const Segment& s) {
        return s.kind == SegmentKind::zoom && s.start <= t && t <= s.end;
    });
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

QImage FrameRenderer::render(const QImage& frame, const VideoEdit& edit, double t)
{
    // An RGB32 frame's pixels are opaque, so already premultiplied: they are read where they
    // are, and copied only into a result.
    const bool opaque = frame.format() == QImage::Format_RGB32;
    const QImage source = opaque ? QImage(frame.constBits(), frame.width(), frame.height(),
                              frame.bytesPerLine(), QImage::Format_ARGB32_Premultiplied)
                                 : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull())
        return source;
    const QSize size = source.size();
    const double W = size.width();
    const double H = size.height();
    const Zoom z = edit.raw ? Zoom{} : zoom(edit.segments, t);
    const bool zoomed = z.factor > kNoZoom;
    const bool resampled = !edit.raw && (zoomed || edit.backdrop.enabled);

    // Blur areas are drawn on a copy of the frame. When the zoom or the backdrop then
    // resamples it, the copy is only a step on the way and lives in this thread's buffer;
    // otherwise it is the result.
    QImage* copy = nullptr;
    for (const Segment& s : edit.segments) {
        if (s.kind != SegmentKind::blur || t < s.start || t > s.end)
            continue;
        const QRect area = blurArea(s.rect, size);
        if (area.isEmpty())
            continue;
        if (!copy)
            copy = resampled ? &scratchCopy(source) : &copyInto(resultCanvas(size), source);
        hideArea(*copy, area, s.blurStyle);
    }
    const QImage* base = copy ? copy : &source;

    // The result, held only here while it is drawn; null while it is the frame as it came.
    QImage* working = resampled ? nullptr : copy;
    if (resampled) {
        working = &resultCanvas(size);
        const QRectF window = zoomed ? zoomWindow(z, size) : QRectF(source.rect());
        const bool drawn = edit.backdrop.enabled
            ? composeBackdrop(*base, window, source, edit.backdrop, *working)
            : stretchInto(*base, window, *working);
        if (!drawn)
            return {};
    }

    const double margin = 0.08 * H;
    QPainter painter;
    for (const Segment& s : edit.segments) {
        if (s.kind != SegmentKind::title || t < s.start || t > s.end || s.text.isEmpty())
            continue;
        const QImage title = cachedTitle(s, size);
        if (title.isNull())
            continue;
        // Fades in over its first quarter second and out over its last, rising in and
        // sinking out by up to 1.5 % of the frame height.
        const double a = std::max(std::min({1.0, (t - s.start) * 4, (s.end - t) * 4}), 0.0);
        if (a <= 0)
            continue;
        const double w = title.width();
        const double h = title.height();
        double bottom = s.titlePos == 1 ? H / 2 - h / 2 : s.titlePos == 0 ? H - margin - h : margin;
        bottom += (1 - a) * H * -0.015;
        const QPointF at = toImageRect(QRectF(W / 2 - w / 2, bottom, w, h), H).topLeft();
        if (!working)
            working = &copyInto(resultCanvas(size), source);
        if (!painter.isActive() && !painter.begin(working))
            break;
        painter.setOpacity(a < 0.999 ? a : 1.0);
        painter.drawImage(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))), title);
    }
    if (painter.isActive())
        painter.end();
    if (working)
        return *working;
    // Nothing drawn: the frame itself, never a view of its memory.
    return opaque ? frame.convertToFormat(QImage::Format_ARGB32_Premultiplied) : source;
}

bool FrameRenderer::changesFrame(const VideoEdit& edit, double t)
{
    if (!edit.raw && (edit.backdrop.enabled || zoom(edit.segments, t).factor > kNoZoom))
        return true;
    return drawsOver(edit, t);
}

std::optional<QRectF> FrameRenderer::zoomOnly(const VideoEdit& edit, double t, QSize size)
{
    if (edit.raw || edit.backdrop.enabled)
        return std::nullopt;
    const Zoom z = zoom(edit.segments, t);
    if (z.factor <= kNoZoom)
        return std::nullopt;
    if (drawsOver(edit, t))
        return std::nullopt;
    return zoomWindow(z, size);
}

QImage FrameRenderer::renderPreview(const QImage& frame, double t, QSize stage)
{
    const VideoEdit current = edit();
    if (stage.isEmpty() || (frame.width() <= stage.width() && frame.height() <= stage.height()))
        return render(frame, current, t);
    return render(frame.scaled(stage, Qt::KeepAspectRatio, Qt::SmoothTransformation), current, t);
}

bool FrameRenderer::composeBackdrop(const QImage& working, const QRectF& window,
    const QImage& source, const Backdrop& backdrop, QImage& out)
{
    const QSize size = working.size();
    const std::shared_ptr<const Plate> plate = plateFor(size, backdrop);
    // Without memory for the backdrop the frame goes as it is.
    const auto bare = [&] { return !copyInto(out, working).isNull(); };
    if (!plate)
        return bare();
    if (plate->background.isNull()) {
        if (!pictureBackground(source, out))
            return bare();
        if (!plate->shadow.isNull()) {
            QPainter painter(&out);
            painter.drawImage(plate->shadow.offset(), plate->shadow);
        }
    } else if (copyInto(out, plate->background).isNull()) {
        return bare();
    }

    // The corners are redrawn from what lay under them, so keep that first.
    std::vector<QImage> under;
    for (const Plate::Corner& c : plate->corners)
        under.push_back(out.copy(c.box));

    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(plate->inner, working, window);

    // In each corner box: the frame's own pixels cut by the rounded outline, over the
    // background as it was.
    for (size_t i = 0; i < plate->corners.size(); ++i) {
        const Plate::Corner& c = plate->corners[i];
        QImage piece(c.box.size(), QImage::Format_ARGB32_Premultiplied);
        if (piece.isNull())
            continue;
        piece.fill(Qt::transparent);
        QPainter cut(&piece);
        cut.setRenderHint(QPainter::Antialiasing);
        cut.setRenderHint(QPainter::SmoothPixmapTransform);
        cut.translate(-c.box.topLeft());
        cut.drawImage(plate->inner, working, window);
        cut.resetTransform();
        cut.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        cut.drawImage(0, 0, c.mask);
        cut.end();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(c.box.topLeft(), under[i]);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(c.box.topLeft(), piece);
    }
    painter.end();
    return true;
}

std::shared_ptr<const FrameRenderer::Plate> FrameRenderer::plateFor(
    QSize frame, const Backdrop& backdrop)
{
    {
        std::lock_guard guard(lock_);
        if (plate_ && plate_->matches(frame, backdrop))
            return plate_;
    }
    std::shared_ptr<const Plate> made = Plate::make(frame, backdrop);
    if (made) {
        std::lock_guard guard(lock_);
        plate_ = made;
    }
    return made;
}

QImage FrameRenderer::cachedTitle(const Segment& title, QSize frame)
{
    const QString key = titleKey(title, frame);
    {
        std::lock_guard guard(lock_);
        const auto found = titles_.constFind(key);
        if (found != titles_.constEnd())
            return *found;
    }
    // Drawn without the lock: another thread may draw the same title meanwhile, and the
    // one stored last stays.
    const QImage image = titleImage(title, frame);
    if (image.isNull())
        return image;
    std::lock_guard guard(lock_);
    if (titles_.size() >= kTitleCacheLimit)
        titles_.clear();
    titles_.insert(key, image);
    return image;
}

int FrameRenderer::cachedTitleCount() const
{
    std::lock_guard guard(lock_);
    return int(titles_.size());
}

bool FrameRenderer::cachesTitle(const QString& key) const
{
    std::lock_guard guard(lock_);
    return titles_.contains(key);
}

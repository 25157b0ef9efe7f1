#pragma once

#include "video/VideoEdit.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Turns a source frame into the edited frame for a source time: blur areas, the eased
// zoom, the backdrop and the titles. Each document owns one for its preview, each export
// one of its own. Frames may be rendered on several threads at once while the GUI thread
// changes the edit: the edit and the caches sit behind one lock, held only to copy or
// store, never while drawing.
class FrameRenderer
{
public:
    struct Zoom {
        double factor = 1;
        // Normalised, origin top left, limited so the zoomed window stays in the frame.
        QPointF focus{0.5, 0.5};
    };

    // Title pictures are made once per text, size, style and frame size; past this many
    // the cache starts again rather than tracking use.
    static constexpr int kTitleCacheLimit = 41;

    FrameRenderer() = default;
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    void setEdit(VideoEdit edit);
    VideoEdit edit() const;

    // The edited frame, of the frame's own size, in ARGB32 premultiplied.
    QImage render(const QImage& frame, const VideoEdit& edit, double t);
    // Whether `render` may change a frame at source time `t`: never false where it does, but
    // true for a title still fully transparent or a blur area outside the frame.
    static bool changesFrame(const VideoEdit& edit, double t);
    // Where all `render` does to a frame of `size` at source time `t` is a zoom: the part
    // of the frame it stretches over the whole. Nothing where it draws anything else, or
    // leaves the frame alone.
    static std::optional<QRectF> zoomOnly(const VideoEdit& edit, double t, QSize size);
    // The preview: the current edit drawn on the frame brought down to fit `stage`, so a
    // small window never pays for the source's full size.
    QImage renderPreview(const QImage& frame, double t, QSize stage);

    // The zoom in effect at source time `t`: the first zoom segment covering it, eased in
    // and out over at most 0.45 s at each end.
    static Zoom zoom(const std::vector<Segment>& segments, double t);

    // `window` of `working` (the whole frame, or the part a zoom shows) laid on the
    // backdrop, drawn over the whole of `out`, a picture of the frame's size: scaled down
    // to leave the padding, its corners rounded, over a gradient or a blurred copy of
    // `source` with a soft shadow. False when nothing could be drawn.
    bool composeBackdrop(const QImage& working, const QRectF& window, const QImage& source,
        const Backdrop& backdrop, QImage& out);

    int cachedTitleCount() const;
    bool cachesTitle(const QString& key) const;

private:
    struct Plate;

    QImage cachedTitle(const Segment& title, QSize frame);
    std::shared_ptr<const Plate> plateFor(QSize frame, const Backdrop& backdrop);

    mutable std::mutex lock_;
    VideoEdit edit_;
    QHash<QString, QImage> titles_;
    // The still parts of the last backdrop drawn; a video keeps one size and one backdrop.
    std::shared_ptr<const Plate> plate_;
};

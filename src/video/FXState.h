#pragma once

#include "video/VideoEdit.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <mutex>
#include <vector>

namespace vx
{

// Turns a source frame into the edited frame for a source time: blur areas, the eased
// zoom, the backdrop and the titles. Each document owns one for its preview, each export
// one of its own. Frames may be rendered on several threads at once while the GUI thread
// changes the edit: the edit and the caches sit behind one lock, held only to copy or
// store, never while drawing.
class FXState
{
public:
    struct Zoom {
        double factor = 1;
        // Normalised, origin top left, limited so the zoomed window stays in the frame.
        QPointF focus{0.5, 0.5};
    };

    FXState() = default;
    FXState(const FXState&) = delete;
    FXState& operator=(const FXState&) = delete;

    void setEdit(VideoEdit edit);
    VideoEdit edit() const;

    // The edited frame, of the frame's own size, in ARGB32 premultiplied.
    QImage render(const QImage& frame, const VideoEdit& edit, double t);

    // The zoom in effect at source time `t`: the first zoom segment covering it, eased in
    // and out over at most 0.45 s at each end.
    static Zoom zoom(const std::vector<Segment>& segments, double t);

private:
    mutable std::mutex lock_;
    VideoEdit edit_;
};

} // namespace vx

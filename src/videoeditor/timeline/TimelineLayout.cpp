#include "videoeditor/timeline/TimelineLayout.h"

#include "video/VideoDoc.h"

#include <algorithm>

namespace
{

using Target = TimelineHit::Target;
using M = TimelineMetrics;

// Half-open, so that two rectangles side by side never both claim their shared edge.
bool inside(const QRectF& r, QPointF pos)
{
    return pos.x() >= r.left() && pos.x() < r.right() && pos.y() >= r.top() && pos.y() < r.bottom();
}

TimelineHit hit(Target target)
{
    TimelineHit h;
    h.target = target;
    return h;
}

// The block under `x`, topmost first: later segments are drawn above earlier ones.
TimelineHit laneHit(const TimelineGeometry& g, const VideoDoc& doc, SegmentKind kind, double top,
    double height, QPointF pos)
{
    const auto& segments = doc.segments();
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (it->kind != kind)
            continue;
        const QRectF r = g.blockRect(*it, top, height);
        if (!inside(r, pos))
            continue;
        TimelineHit h = hit(Target::block);
        h.kind = kind;
        h.segment = it->id;
        // The trailing zone lies above the leading one where a short block has both.
        if (pos.x() >= r.right() - M::edgeZone)
            h.zone = TimelineHit::Zone::trailing;
        else if (pos.x() < r.left() + M::edgeZone)
            h.zone = TimelineHit::Zone::leading;
        return h;
    }
    if (pos.x() >= M::pad && pos.x() < M::pad + g.track()) {
        TimelineHit h = hit(Target::lane);
        h.kind = kind;
        return h;
    }
    return {};
}

} // namespace

TimelineHit timelineHitTest(const TimelineGeometry& g, const VideoDoc& doc, QPointF pos)
{
    const auto& rows = M::rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double top = M::rowTop(int(i));
        const double height = rows[i].height;
        if (pos.y() < top || pos.y() >= top + height)
            continue;
        const bool onTrack = pos.x() >= M::pad && pos.x() < M::pad + g.track();
        switch (rows[i].kind) {
        case TimelineRowKind::ruler:
            return hit(Target::scrub);
        case TimelineRowKind::lane:
            return laneHit(g, doc, rows[i].lane, top, height, pos);
        case TimelineRowKind::video:
            // The end handle is drawn last, so it wins where the two touch.
            if (inside(g.endHandle(doc.end(), top, height), pos))
                return hit(Target::trimEnd);
            if (inside(g.startHandle(doc.start(), top, height), pos))
                return hit(Target::trimStart);
            return onTrack ? hit(Target::scrub) : TimelineHit{};
        case TimelineRowKind::audio:
            return onTrack ? hit(Target::audio) : TimelineHit{};
        case TimelineRowKind::music:
            if (!doc.musicPath())
                return onTrack ? hit(Target::pickMusic) : TimelineHit{};
            return inside(musicBlockRect(g, doc), pos) ? hit(Target::audio) : TimelineHit{};
        }
    }
    return {};
}

QRectF musicBlockRect(const TimelineGeometry& g, const VideoDoc& doc)
{
    const int row = M::rowIndex(TimelineRowKind::music);
    const double x = g.xForTime(doc.start());
    const double output = doc.map().outputDuration() / g.scaleDuration() * g.track();
    const double w = std::max(std::min(output, g.track() - (x - M::pad)), 16.0);
    return QRectF(x, M::rowTop(row), w, M::rows()[std::size_t(row)].height);
}

std::vector<std::pair<double, double>> waveDimRanges(const TimelineGeometry& g, const VideoDoc& doc)
{
    std::vector<std::pair<double, double>> ranges;
    if (doc.start() > 0)
        ranges.emplace_back(0, g.xForTime(doc.start()) - M::pad);
    if (doc.duration() > doc.end())
        ranges.emplace_back(g.xForTime(doc.end()) - M::pad, g.track());
    for (const Segment& s : doc.segments()) {
        if (s.kind == SegmentKind::cut)
            ranges.emplace_back(g.xForTime(s.start) - M::pad, g.xForTime(s.end) - M::pad);
    }
    return ranges;
}

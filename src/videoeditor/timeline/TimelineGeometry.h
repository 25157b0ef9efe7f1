#pragma once

#include "video/SegmentKind.h"

#include <QRectF>
#include <array>

struct Segment;

// The rows of the timeline, top to bottom.
enum class TimelineRowKind { ruler, lane, video, audio, music };

struct TimelineRow {
    TimelineRowKind kind = TimelineRowKind::ruler;
    // Only for lanes: the kind of segment the lane shows.
    SegmentKind lane = SegmentKind::zoom;
    double height = 0;
};

// The fixed measures of the timeline, in points.
struct TimelineMetrics {
    static constexpr double gap = 5;
    static constexpr double headerW = 92;
    static constexpr double pad = 12;
    static constexpr double handleW = 10;
    // Block ends this close to the pointer resize instead of moving.
    static constexpr double edgeZone = 8;
    static constexpr double minBlockW = 10;
    static constexpr double minZoom = 1;
    static constexpr double maxZoom = 8;

    static const std::array<TimelineRow, 8>& rows();
    static double rowTop(int index);
    static double totalHeight();
    // Index of the row of that kind (for a lane, of that segment kind); -1 for none.
    static int rowIndex(TimelineRowKind kind, SegmentKind lane = SegmentKind::zoom);
    // The width the rows are built for: the visible width stretched by the zoom.
    static double contentWidth(double visibleWidth, double zoom);
};

// Time ↔ position on the scrolling content for one layout. Time 0 lies at `pad`, the end
// of the source at `pad` + track; every row of one layout uses the same mapping.
class TimelineGeometry
{
public:
    TimelineGeometry(double contentWidth, double duration);

    double track() const { return track_; }
    double duration() const { return duration_; }
    // The duration the scale uses: never zero, so an empty document still maps.
    double scaleDuration() const { return scale_; }

    double xForTime(double t) const { return TimelineMetrics::pad + t / scale_ * track_; }
    // Clamped to 0…duration.
    double timeForX(double x) const;
    // The time a horizontal distance spans; not clamped, drags use it for translations.
    double timeDelta(double dx) const { return dx / track_ * scale_; }

    // Where a segment's block lies in its lane: never narrower than `minBlockW`.
    QRectF blockRect(const Segment& segment, double top, double height) const;
    // The two trim handles of the video row, just outside the trim range.
    QRectF startHandle(double trimStart, double top, double height) const;
    QRectF endHandle(double trimEnd, double top, double height) const;

private:
    double track_;
    double scale_;
    double duration_;
};

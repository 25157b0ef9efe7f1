#include "videoeditor/timeline/TimelineGeometry.h"

#include "video/Segment.h"

#include <algorithm>

const std::array<TimelineRow, 8>& TimelineMetrics::rows()
{
    using K = TimelineRowKind;
    static const std::array<TimelineRow, 8> table{{
        {K::ruler, SegmentKind::zoom, 22},
        {K::lane, SegmentKind::title, 26},
        {K::lane, SegmentKind::blur, 26},
        {K::video, SegmentKind::zoom, 46},
        {K::audio, SegmentKind::zoom, 32},
        {K::music, SegmentKind::zoom, 28},
        {K::lane, SegmentKind::zoom, 26},
        {K::lane, SegmentKind::speed, 26},
    }};
    return table;
}

double TimelineMetrics::rowTop(int index)
{
    double top = 0;
    for (int i = 0; i < index; ++i)
        top += rows()[std::size_t(i)].height + gap;
    return top;
}

double TimelineMetrics::totalHeight()
{
    const int last = int(rows().size()) - 1;
    return rowTop(last) + rows()[std::size_t(last)].height;
}

int TimelineMetrics::rowIndex(TimelineRowKind kind, SegmentKind lane)
{
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const TimelineRow& row = rows()[i];
        if (row.kind == kind && (kind != TimelineRowKind::lane || row.lane == lane))
            return int(i);
    }
    return -1;
}

double TimelineMetrics::contentWidth(double visibleWidth, double zoom)
{
    return std::max(visibleWidth, visibleWidth * zoom);
}

TimelineGeometry::TimelineGeometry(double contentWidth, double duration)
    : track_(std::max(contentWidth - 2 * TimelineMetrics::pad, 1.0))
    , scale_(std::max(duration, 0.001))
    , duration_(duration)
{
}

double TimelineGeometry::timeForX(double x) const
{
    const double t = (x - TimelineMetrics::pad) / track_ * scale_;
    return std::min(std::max(t, 0.0), duration_);
}

QRectF TimelineGeometry::blockRect(const Segment& segment, double top, double height) const
{
    const double x0 = xForTime(segment.start);
    const double w = std::max(xForTime(segment.end) - x0, TimelineMetrics::minBlockW);
    return QRectF(x0, top, w, height);
}

QRectF TimelineGeometry::startHandle(double trimStart, double top, double height) const
{
    return QRectF(
        xForTime(trimStart) - TimelineMetrics::handleW, top, TimelineMetrics::handleW, height);
}

QRectF TimelineGeometry::endHandle(double trimEnd, double top, double height) const
{
    return QRectF(xForTime(trimEnd), top, TimelineMetrics::handleW, height);
}

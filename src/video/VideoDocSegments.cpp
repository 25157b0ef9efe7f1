// Trimming and the segment list of the video document: placement keeps each lane free of
// overlaps and the list ordered by start.
#include "core/CountText.h"
#include "core/TextLookup.h"
#include "video/TimeTexts.h"
#include "video/VideoDoc.h"

#include <algorithm>
#include <cmath>

namespace
{

void sortByStart(std::vector<Segment>& segments)
{
    std::stable_sort(segments.begin(), segments.end(),
        [](const Segment& a, const Segment& b) { return a.start < b.start; });
}

// Automatic zooms scale by 1.8; their centre keeps the zoomed window inside the frame.
constexpr double kAutoZoomScale = 1.8;

} // namespace

void VideoDoc::setStart(double seconds)
{
    const double t = seconds >= 0 ? seconds : 0;
    // On a video shorter than the minimum range, end − minimum is below zero.
    assignStart(std::max(0.0, std::min(end_ - kMinLength, t)));
}

void VideoDoc::setEnd(double seconds)
{
    const double e = std::isnan(seconds) ? duration_ : std::min(seconds, duration_);
    // Likewise start + minimum can lie past the end of a very short video.
    assignEnd(e <= start_ + kMinLength ? std::min(start_ + kMinLength, duration_) : e);
}

void VideoDoc::setStartHere()
{
    setStart(current_);
    report(L("Điểm đầu: %@", formatTimeTenths(start_)));
}

void VideoDoc::setEndHere()
{
    setEnd(current_);
    report(L("Điểm cuối: %@", formatTimeTenths(end_)));
}

std::pair<double, double> VideoDoc::freeSlot(
    std::optional<QUuid> leaveOut, int lane, double t) const
{
    double lo = 0;
    bool haveLo = false;
    double hi = duration_;
    bool haveHi = false;
    for (const Segment& s : segments_) {
        if (laneOf(s.kind) != lane || (leaveOut && s.id == *leaveOut))
            continue;
        if (s.end <= t + 0.0001 && (!haveLo || s.end > lo)) {
            lo = s.end;
            haveLo = true;
        }
        if (s.start >= t - 0.0001 && (!haveHi || s.start < hi)) {
            hi = s.start;
            haveHi = true;
        }
    }
    return {lo, std::max(lo, hi)};
}

std::optional<Segment> VideoDoc::addSegment(
    SegmentKind kind, double t, std::optional<double> length)
{
    if (duration_ <= 0)
        return std::nullopt;
    const int lane = laneOf(kind);
    for (const Segment& s : segments_) {
        if (laneOf(s.kind) != lane || !(s.start <= t && t <= s.end))
            continue;
        if (s.kind == kind) {
            setSelectedID(s.id);
            return s;
        }
        reportFailure(L("Đã có đoạn %@ ở đây", displayName(s.kind).toLower()));
        return std::nullopt;
    }
    const auto [lo, hi] = freeSlot(std::nullopt, lane, t);
    const double m = minimumLength(kind);
    if (hi - lo < m) {
        reportFailure(L("Không đủ chỗ trống để thêm ở đây"));
        return std::nullopt;
    }
    double s = lo <= t ? t : lo;
    double e = std::min(s + length.value_or(defaultLength(kind)), hi);
    if (e - s < m) {
        s = lo <= e - m ? e - m : lo;
        e = std::min(s + m, hi);
    }
    Segment segment = Segment::make(kind, s, e);
    if (kind == SegmentKind::zoom) {
        // Zoom towards the click that probably made the user want one.
        for (const ClickEvent& click : clicks_) {
            if (s - 0.3 <= click.t && click.t <= e) {
                segment.center
                    = QPointF(std::clamp(click.x, 0.25, 0.75), std::clamp(click.y, 0.25, 0.75));
                break;
            }
        }
    }
    std::vector<Segment> list = segments_;
    list.push_back(segment);
    sortByStart(list);
    assignSegments(std::move(list));
    pause();
    setSelectedID(segment.id);
    seek(std::min(e, current_ <= s ? s : current_));
    report(addedMessage(kind));
    return segment;
}

void VideoDoc::moveSegment(const QUuid& id, double start, double end)
{
    const auto it = std::find_if(
        segments_.begin(), segments_.end(), [&](const Segment& s) { return s.id == id; });
    if (it == segments_.end())
        return;
    const std::size_t index = std::size_t(it - segments_.begin());
    const Segment current = *it;
    const auto [lo, hi] = freeSlot(id, laneOf(current.kind), (current.start + current.end) * 0.5);
    const double m = minimumLength(current.kind);
    const double a = lo <= start ? start : lo;
    auto assignBound = [&](bool isStart, double value) {
        std::vector<Segment> list = segments_;
        (isStart ? list[index].start : list[index].end) = value;
        assignSegments(std::move(list));
    };
    if (std::fabs((end - start) - (current.end - current.start)) < 0.0001) {
        // The whole block moves and keeps its length.
        const double newStart = std::min(hi - (end - start), a);
        assignBound(true, newStart);
        assignBound(false, newStart + (end - start));
    } else {
        const double newStart = std::min(current.end - m, a);
        assignBound(true, newStart);
        double newEnd = std::min(end, hi);
        if (newEnd <= newStart + m)
            newEnd = newStart + m;
        assignBound(false, newEnd);
    }
}

template <typename Change> void VideoDoc::changeSelected(Change change)
{
    if (!selectedID_)
        return;
    std::vector<Segment> list = segments_;
    for (Segment& s : list) {
        if (s.id == *selectedID_) {
            change(s);
            assignSegments(std::move(list));
            return;
        }
    }
}

namespace
{

// The zoom window must stay inside the frame.
QPointF limitedCenter(const QPointF& p, double scale)
{
    if (scale <= 1)
        return {0.5, 0.5};
    const double lo = 0.5 / scale;
    const double hi = 1 - 0.5 / scale;
    return {std::clamp(p.x(), lo, hi), std::clamp(p.y(), lo, hi)};
}

} // namespace

void VideoDoc::setRect(const QRectF& rect)
{
    changeSelected([&](Segment& s) { s.rect = rect; });
}

void VideoDoc::setZoomScale(double scale)
{
    changeSelected([&](Segment& s) {
        s.scale = std::clamp(scale, 1.2, 4.0);
        s.center = limitedCenter(s.center, s.scale);
    });
}

void VideoDoc::setZoomCenter(const QPointF& center)
{
    changeSelected([&](Segment& s) { s.center = limitedCenter(center, s.scale); });
}

void VideoDoc::setRate(double rate)
{
    changeSelected([&](Segment& s) { s.rate = rate; });
}

void VideoDoc::setBlurStyle(int style)
{
    changeSelected([&](Segment& s) { s.blurStyle = style; });
}

void VideoDoc::setText(const QString& text)
{
    changeSelected([&](Segment& s) { s.text = text; });
}

void VideoDoc::setTitleStyle(int style)
{
    changeSelected([&](Segment& s) { s.titleStyle = style; });
}

void VideoDoc::setTitlePos(int pos)
{
    changeSelected([&](Segment& s) { s.titlePos = pos; });
}

void VideoDoc::setTitleSize(double size)
{
    changeSelected([&](Segment& s) { s.titleSize = size; });
}

void VideoDoc::setDemoTitle()
{
    changeSelected([](Segment& s) {
        s.text = QStringLiteral("Velmoratix demo ✨");
        s.titleStyle = 0;
    });
}

void VideoDoc::setDemoRate()
{
    changeSelected([](Segment& s) { s.rate = 4; });
}

void VideoDoc::deleteSelected()
{
    if (!selectedID_)
        return;
    std::vector<Segment> list = segments_;
    std::erase_if(list, [&](const Segment& s) { return s.id == *selectedID_; });
    assignSegments(std::move(list));
    setSelectedID(std::nullopt);
}

void VideoDoc::autoZoomFromClicks(bool silent)
{
    if (clicks_.empty() || duration_ <= 0) {
        if (!silent)
            reportFailure(L("Bản quay này không có cú click nào để tự zoom"));
        return;
    }
    std::vector<ClickEvent> sorted = clicks_;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const ClickEvent& a, const ClickEvent& b) { return a.t < b.t; });
    // Clicks less than two seconds apart belong to one burst of work in one place.
    std::vector<std::vector<ClickEvent>> clusters;
    for (const ClickEvent& click : sorted) {
        if (click.t >= duration_)
            continue;
        if (!clusters.empty() && click.t - clusters.back().back().t < 2.0)
            clusters.back().push_back(click);
        else
            clusters.push_back({click});
    }

    std::vector<Segment> list = segments_;
    std::erase_if(list, [](const Segment& s) { return s.kind == SegmentKind::zoom; });
    assignSegments(list);
    int added = 0;
    for (const auto& cluster : clusters) {
        const double s = std::max(0.0, cluster.front().t - 0.5);
        const auto lastZoom = std::find_if(list.rbegin(), list.rend(),
            [](const Segment& seg) { return seg.kind == SegmentKind::zoom; });
        // Too close behind the previous zoom: zooming out and straight back in jolts.
        if (lastZoom != list.rend() && lastZoom->end + 0.3 > s)
            continue;
        const double e = std::min(cluster.back().t + 1.8, duration_);
        double sumX = 0;
        double sumY = 0;
        for (const ClickEvent& c : cluster) {
            sumX += c.x;
            sumY += c.y;
        }
        const double n = double(cluster.size());
        Segment zoom = Segment::make(SegmentKind::zoom, s, e);
        zoom.scale = kAutoZoomScale;
        zoom.center = limitedCenter(QPointF(sumX / n, sumY / n), kAutoZoomScale);
        list.push_back(zoom);
        assignSegments(list);
        ++added;
    }
    sortByStart(list);
    assignSegments(std::move(list));
    if (!silent || added > 0)
        report(countedText("Đã tự thêm %@ đoạn zoom theo cú click", added, added));
}

#include "video/TimeMap.h"

#include <algorithm>
#include <cmath>

namespace
{

double usableRate(double rate)
{
    return std::isfinite(rate) && rate > 0 ? rate : 1.0;
}

bool covers(const Segment& s, double t)
{
    return s.start <= t && t <= s.end;
}

} // namespace

TimeMap::TimeMap(const std::vector<Segment>& segments, double start, double end, double globalRate)
{
    std::vector<const Segment*> cuts;
    std::vector<const Segment*> speeds;
    for (const Segment& s : segments) {
        if (s.kind == SegmentKind::cut)
            cuts.push_back(&s);
        else if (s.kind == SegmentKind::speed)
            speeds.push_back(&s);
    }

    std::vector<double> bounds{start, end};
    auto addBound = [&](double t) {
        if (t > start && t < end && std::find(bounds.begin(), bounds.end(), t) == bounds.end())
            bounds.push_back(t);
    };
    for (const Segment* s : cuts) {
        addBound(s->start);
        addBound(s->end);
    }
    for (const Segment* s : speeds) {
        addBound(s->start);
        addBound(s->end);
    }
    std::sort(bounds.begin(), bounds.end());

    const double global = usableRate(globalRate);
    double out = 0;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const double a = bounds[i];
        const double b = bounds[i + 1];
        if (!(b - a > 0.0001))
            continue;
        const double mid = (a + b) * 0.5;
        if (std::any_of(
                cuts.begin(), cuts.end(), [&](const Segment* c) { return covers(*c, mid); }))
            continue;
        double segmentRate = 1.0;
        for (const Segment* s : speeds) {
            if (covers(*s, mid)) {
                segmentRate = usableRate(s->rate);
                break;
            }
        }
        const double rate = segmentRate * global;
        if (!pieces_.empty() && std::fabs(pieces_.back().end - a) < 0.000001
            && std::fabs(pieces_.back().rate - rate) < 0.000001)
            pieces_.back().end = b;
        else
            pieces_.push_back({a, b, rate, out});
        out = pieces_.back().outEnd();
    }
}

double TimeMap::outputDuration() const
{
    return pieces_.empty() ? 0 : pieces_.back().outEnd();
}

const TimeMap::Piece* TimeMap::pieceAt(double source) const
{
    for (const Piece& p : pieces_) {
        if (p.contains(source))
            return &p;
    }
    return nullptr;
}

const TimeMap::Piece* TimeMap::firstPieceAfter(double source) const
{
    for (const Piece& p : pieces_) {
        if (p.start > source)
            return &p;
    }
    return nullptr;
}

double TimeMap::outputTime(double source) const
{
    if (const Piece* p = pieceAt(source))
        return (source - p->start) / p->rate + p->outStart;
    if (const Piece* next = firstPieceAfter(source))
        return next->outStart;
    return outputDuration();
}

double TimeMap::sourceTime(double output) const
{
    if (pieces_.empty())
        return output;
    const Piece* chosen = &pieces_.back();
    for (const Piece& p : pieces_) {
        if (p.outEnd() >= output) {
            chosen = &p;
            break;
        }
    }
    return std::min(
        std::max(output - chosen->outStart, 0.0) * chosen->rate + chosen->start, chosen->end);
}

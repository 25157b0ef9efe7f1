#include "video/TimeMap.h"

#include <gtest/gtest.h>

namespace
{

Segment seg(SegmentKind kind, double start, double end, double rate = 2.0)
{
    Segment s = Segment::make(kind, start, end);
    s.rate = rate;
    return s;
}

struct Probe {
    double from;
    double to;
};

struct MapCase {
    const char* name;
    std::vector<Segment> segments;
    double start;
    double end;
    double globalRate;
    std::vector<TimeMap::Piece> pieces;
    double outputDuration;
    std::vector<Probe> sourceToOutput;
    std::vector<Probe> outputToSource;
};

void PrintTo(const MapCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimeMapTable : public testing::TestWithParam<MapCase>
{
};

} // namespace

void PrintTo(const TimeMap::Piece& p, std::ostream* os)
{
    *os << "(" << p.start << "–" << p.end << " ×" << p.rate << " @" << p.outStart << ")";
}

TEST_P(TimeMapTable, BuildsPiecesAndMapsBothWays)
{
    const MapCase& c = GetParam();
    const TimeMap map(c.segments, c.start, c.end, c.globalRate);
    EXPECT_EQ(map.pieces(), c.pieces);
    EXPECT_DOUBLE_EQ(map.outputDuration(), c.outputDuration);
    for (const Probe& p : c.sourceToOutput)
        EXPECT_DOUBLE_EQ(map.outputTime(p.from), p.to) << "source " << p.from;
    for (const Probe& p : c.outputToSource)
        EXPECT_DOUBLE_EQ(map.sourceTime(p.from), p.to) << "output " << p.from;
    // Every kept source time comes back from its output time. A piece's very start is
    // left out: after a cut it shares its output time with the end of the piece before.
    for (const TimeMap::Piece& piece : map.pieces()) {
        for (double f : {0.25, 0.5, 0.999}) {
            const double source = piece.start + (piece.end - piece.start) * f;
            EXPECT_NEAR(map.sourceTime(map.outputTime(source)), source, 1e-9);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, TimeMapTable,
    testing::Values(MapCase{"untouched", {}, 0, 10, 1, {{0, 10, 1, 0}}, 10,
                        {{4, 4}, {10, 10}, {-1, 0}}, {{4, 4}, {12, 10}}},
        MapCase{"whole video twice as fast", {}, 0, 10, 2, {{0, 10, 2, 0}}, 5, {{4, 2}},
            {{2, 4}, {5, 10}}},
        MapCase{"speed 2–4 at 2", {seg(SegmentKind::speed, 2, 4)}, 0, 10, 1,
            {{0, 2, 1, 0}, {2, 4, 2, 2}, {4, 10, 1, 3}}, 9,
            {{2, 2}, {3, 2.5}, {4, 3}, {9.5, 8.5}, {10, 9}},
            // The end of a piece maps to that piece, not to the start of the next.
            {{2, 2}, {3, 4}, {2.5, 3}, {8.5, 9.5}, {9, 10}, {50, 10}}},
        MapCase{"cut inside a speed segment",
            {seg(SegmentKind::speed, 2, 6), seg(SegmentKind::cut, 3, 5)}, 0, 10, 1,
            {{0, 2, 1, 0}, {2, 3, 2, 2}, {5, 6, 2, 2.5}, {6, 10, 1, 3}}, 7,
            // Inside the cut the playhead snaps to where the output resumes.
            {{4, 2.5}, {3, 2.5}, {5, 2.5}, {5.5, 2.75}, {6, 3}},
            {{2.5, 3}, {2.75, 5.5}, {3, 6}, {7, 10}}},
        MapCase{"overlapping speeds, the first listed wins",
            {seg(SegmentKind::speed, 2, 6, 2), seg(SegmentKind::speed, 4, 8, 4)}, 0, 10, 1,
            {{0, 2, 1, 0}, {2, 6, 2, 2}, {6, 8, 4, 4}, {8, 10, 1, 4.5}}, 6.5, {{7, 4.25}},
            {{4.25, 7}}},
        MapCase{"overlapping speeds swapped",
            {seg(SegmentKind::speed, 4, 8, 4), seg(SegmentKind::speed, 2, 6, 2)}, 0, 10, 1,
            {{0, 2, 1, 0}, {2, 4, 2, 2}, {4, 8, 4, 3}, {8, 10, 1, 4}}, 6, {{5, 3.25}}, {}},
        MapCase{"cut over the whole trim", {seg(SegmentKind::cut, -1, 11)}, 0, 10, 1, {}, 0,
            {{5, 0}, {0, 0}, {10, 0}}, {{3, 3}, {0, 0}}},
        MapCase{"speed starting before the trim", {seg(SegmentKind::speed, 0, 4)}, 2, 10, 1,
            {{2, 4, 2, 0}, {4, 10, 1, 1}}, 7, {{1, 0}, {3, 0.5}, {10, 7}, {11, 7}},
            {{0, 2}, {1, 4}, {100, 10}}},
        MapCase{"segments outside the trim",
            {seg(SegmentKind::speed, 12, 14), seg(SegmentKind::cut, 0, 1)}, 2, 10, 1,
            {{2, 10, 1, 0}}, 8, {{2, 0}}, {}},
        MapCase{"speed spanning the whole trim", {seg(SegmentKind::speed, 0, 20)}, 2, 10, 1,
            {{2, 10, 2, 0}}, 4, {{6, 2}}, {{2, 6}}},
        MapCase{"global rate times segment rate", {seg(SegmentKind::speed, 0, 2, 4)}, 0, 4, 0.5,
            {{0, 2, 2, 0}, {2, 4, 0.5, 1}}, 5, {{3, 3}}, {{3, 3}}},
        MapCase{"empty trim", {}, 5, 5, 1, {}, 0, {{5, 0}}, {{1, 1}}},
        MapCase{"a sliver between cuts keeps its neighbours apart",
            {seg(SegmentKind::cut, 3, 3.00005)}, 0, 10, 1, {{0, 3, 1, 0}, {3.00005, 10, 1, 3}},
            9.99995, {{3.00002, 3}}, {}},
        MapCase{"nonsense rates play at 1", {seg(SegmentKind::speed, 2, 4, 0)}, 0, 10, -3,
            {{0, 10, 1, 0}}, 10, {}, {}}),
    [](const testing::TestParamInfo<MapCase>& info) {
        return "case" + std::to_string(info.index);
    });

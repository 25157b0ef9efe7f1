#pragma once

#include "video/Segment.h"

#include <optional>
#include <vector>

// The piecewise-linear map between source time and the time of the edited result: the
// trim range without the cut pieces, each kept piece played at its rate. Pieces are sorted,
// never overlap, and follow each other on the output timeline without gaps.
class TimeMap
{
public:
    struct Piece {
        double start = 0;
        // Exclusive for lookups.
        double end = 0;
        // The segment's rate times the global rate.
        double rate = 1;
        double outStart = 0;

        double outEnd() const { return outStart + (end - start) / rate; }
        bool contains(double source) const { return start <= source && source < end; }
        bool operator==(const Piece&) const = default;
    };

    TimeMap() = default;
    // Cut and speed segments shape the map; the rest are ignored. Where speed segments
    // overlap the first in the list wins; a cut wins over any speed. A rate that is not a
    // positive number plays at 1 rather than producing an endless or negative piece.
    TimeMap(const std::vector<Segment>& segments, double start, double end, double globalRate);

    const std::vector<Piece>& pieces() const { return pieces_; }
    // No piece: the cuts (or an empty trim) leave nothing to play or export.
    bool isEmpty() const { return pieces_.empty(); }
    double outputDuration() const;

    // A source time inside a cut or before the first piece snaps to where the output
    // resumes; at or past the last piece it gives the output duration.
    double outputTime(double source) const;
    // The source frame shown at an output time; past the end, the last piece's end.
    double sourceTime(double output) const;

    // The piece that plays `source`, and the first piece starting after it.
    const Piece* pieceAt(double source) const;
    const Piece* firstPieceAfter(double source) const;

private:
    std::vector<Piece> pieces_;
};

#pragma once

#include "video/SegmentKind.h"
#include "videoeditor/timeline/TimelineGeometry.h"

#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <utility>
#include <vector>

class VideoDoc;

// What lies under a point of the timeline's content, topmost first: the playhead lets
// presses through, handles lie over the strip, edge zones over their block and blocks
// over their lane.
struct TimelineHit {
    enum class Target {
        none,
        scrub, // the ruler and the video strip
        trimStart,
        trimEnd,
        lane, // an empty place of a lane: a click adds a segment of its kind
        block,
        audio, // the audio row and the music block open the sound panel
        pickMusic, // the music row while there is no music
    };
    enum class Zone { body, leading, trailing };

    Target target = Target::none;
    SegmentKind kind = SegmentKind::zoom;
    QUuid segment;
    Zone zone = Zone::body;
};

TimelineHit timelineHitTest(const TimelineGeometry& g, const VideoDoc& doc, QPointF pos);

// The background music drawn at the source scale from the trim start: as long as the
// edited output, cut at the end of the track, never narrower than 16 points.
QRectF musicBlockRect(const TimelineGeometry& g, const VideoDoc& doc);

// The x ranges of the sound's waveform (0 at time 0) drawn dimmed: what the trim leaves
// out, then every cut.
std::vector<std::pair<double, double>> waveDimRanges(
    const TimelineGeometry& g, const VideoDoc& doc);

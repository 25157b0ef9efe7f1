#pragma once

#include "video/SegmentKind.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

// One edit on the timeline. Every segment carries every field; only those of its kind
// take effect. Times are source seconds; geometry is normalised to the frame, origin top
// left, y downward.
struct Segment {
    QUuid id = QUuid::createUuid();
    SegmentKind kind = SegmentKind::zoom;
    double start = 0;
    double end = 0;
    // Zoom factor: 2 shows half the width and half the height.
    double scale = 2.0;
    QPointF center{0.5, 0.5};
    // Playback speed factor of a speed segment.
    double rate = 2.0;
    // The area a blur segment hides.
    QRectF rect{0.35, 0.40, 0.30, 0.18};
    // 0 pixellate, 1 gaussian, 2 dark box.
    int blurStyle = 0;
    QString text;
    // 0 top, 1 middle, 2 bottom.
    int titlePos = 2;
    double titleSize = 1.0;
    // 0 dark pill, 1 plain with shadow, 2 light pill, 3 yellow pill.
    int titleStyle = 0;

    // A new segment with the defaults, its title text in the interface language.
    static Segment make(SegmentKind kind, double start, double end);

    // The short text the segment list and the timeline's blocks show: the zoom factor,
    // the speed, the blur style's name or the title's own text.
    QString label() const;

    // Exact, field by field: undo compares snapshots with it, so Qt's fuzzy point and
    // rectangle comparison would hide small changes.
    bool operator==(const Segment& other) const;
};

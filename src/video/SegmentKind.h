#pragma once

#include <QString>
#include <array>
#include <optional>

// What a timeline segment does. The raw texts are the names used in files and commands.
enum class SegmentKind { zoom, speed, cut, blur, title };

constexpr std::array<SegmentKind, 5> kAllSegmentKinds{
    SegmentKind::zoom, SegmentKind::speed, SegmentKind::cut, SegmentKind::blur, SegmentKind::title};

QString rawValue(SegmentKind kind);
// Exactly the raw texts, case-sensitive; nothing for anything else.
std::optional<SegmentKind> segmentKindFromRaw(const QString& raw);
// The localised name, looked up at each call so that it follows the interface language.
QString displayName(SegmentKind kind);

// The timeline row a kind lives on; segments of one lane never overlap. Speed and cut
// share a lane because a piece of video is either re-timed or removed, not both.
int laneOf(SegmentKind kind);
// The length a newly placed segment gets, and the shortest one it may become.
double defaultLength(SegmentKind kind);
double minimumLength(SegmentKind kind);
// The hint shown after a segment of this kind was placed.
QString addedMessage(SegmentKind kind);

#pragma once

#include <QString>
#include <array>
#include <optional>

namespace vx
{

// What a timeline segment does. The raw texts are the names used in files and commands.
enum class SegKind { zoom, speed, cut, blur, title };

constexpr std::array<SegKind, 5> kAllSegKinds{
    SegKind::zoom, SegKind::speed, SegKind::cut, SegKind::blur, SegKind::title};

QString rawValue(SegKind kind);
// Exactly the raw texts, case-sensitive; nothing for anything else.
std::optional<SegKind> segKindFromRaw(const QString& raw);
// The localised name, looked up at each call so that it follows the interface language.
QString displayName(SegKind kind);

// The timeline row a kind lives on; segments of one lane never overlap. Speed and cut
// share a lane because a piece of video is either re-timed or removed, not both.
int laneOf(SegKind kind);
// The length a newly placed segment gets, and the shortest one it may become.
double defaultLength(SegKind kind);
double minimumLength(SegKind kind);
// The hint shown after a segment of this kind was placed.
QString addedMessage(SegKind kind);

} // namespace vx

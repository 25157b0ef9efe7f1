#pragma once

#include "meeting/library/Meeting.h"

#include <QList>
#include <optional>

// One logged input level of a channel, at a time of the meeting clock.
struct LevelEntry {
    double time = 0;
    float level = 0;
    bool operator==(const LevelEntry&) const = default;
};

// What the echo test looks at: the other side's recent speech and both sides' loudness.
struct EchoContext {
    bool hasThemChannel = false;
    const Meeting* meeting = nullptr;
    QString themVolatile; // the other side's unfinished text
    std::optional<float> themLevel; // its latest level
    QList<LevelEntry> themLevels; // the level logs
    QList<LevelEntry> meLevels;
    bool echoCancel = true;
};

namespace EchoFilter
{
constexpr double lookBack = 8;
constexpr double overlapWidening = 0.5;
constexpr double sharedWordRatio = 0.5;
constexpr float activeLevel = 0.15f;
constexpr double shortPiece = 0.5;
constexpr double shortOverlap = 0.3;
constexpr double overlapShare = 0.6;
constexpr int activeWordLimit = 3;
constexpr int quietWordLimit = 4;
constexpr double levelWidening = 0.2;
constexpr float loudOther = 0.3f;
constexpr float loudMic = 0.62f;

// Whether a trimmed piece of the microphone channel, from `start` to `end` on the meeting
// clock, is the other side's voice picked up by the microphone.
bool isEcho(const EchoContext& context, const QString& text, double start, double end);

// The mean of the levels logged from `from` − 0.2 to `to` + 0.2 (ends included); nothing
// when none lies there.
std::optional<float> averageLevel(const QList<LevelEntry>& log, double from, double to);
} // namespace EchoFilter

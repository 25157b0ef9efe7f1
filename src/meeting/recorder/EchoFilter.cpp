#include "meeting/recorder/EchoFilter.h"

#include "meeting/recorder/TranscriptText.h"

#include <algorithm>

std::optional<float> EchoFilter::averageLevel(const QList<LevelEntry>& log, double from, double to)
{
    double sum = 0;
    int count = 0;
    for (const LevelEntry& entry : log) {
        if (entry.time >= from - levelWidening && entry.time <= to + levelWidening) {
            sum += entry.level;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return float(sum / count);
}

bool EchoFilter::isEcho(const EchoContext& c, const QString& text, double start, double end)
{
    if (!c.hasThemChannel || !c.meeting)
        return false;
    const QStringList words = meetingTokens(text);
    const qsizetype n = words.size();
    if (n == 0)
        return false;
    const bool otherActive
        = !c.themVolatile.isEmpty() || (c.themLevel && *c.themLevel > activeLevel);

    QSet<QString> heard;
    double overlap = 0;
    const QList<MeetingTurn>& turns = c.meeting->turns;
    for (auto turn = turns.crbegin(); turn != turns.crend(); ++turn) {
        if (turn->channel != MeetingChannel::them)
            continue;
        if (turn->end < start - lookBack)
            break;
        addTokens(meetingTokens(turn->text), heard);
        overlap += std::max(0.0,
            std::min(turn->end + overlapWidening, end)
                - std::max(start, turn->start - overlapWidening));
    }
    addTokens(meetingTokens(c.themVolatile), heard);

    const auto shared = std::count_if(
        words.begin(), words.end(), [&](const QString& w) { return heard.contains(w); });
    // Repeating the other side's words is an echo whatever the setting says.
    if (n >= 2 && double(shared) / double(n) >= sharedWordRatio)
        return true;
    if (!c.echoCancel)
        return false;

    if (otherActive) {
        if (n <= activeWordLimit)
            return true;
    } else {
        const double length = end - start;
        const double threshold = length <= shortPiece ? shortOverlap : overlapShare * length;
        if (overlap > threshold && n < quietWordLimit)
            return true;
    }
    const auto them = averageLevel(c.themLevels, start, end);
    const auto me = averageLevel(c.meLevels, start, end);
    if (!them || !me)
        return false;
    return *them > loudOther && *me<loudMic&& * them> * me;
}

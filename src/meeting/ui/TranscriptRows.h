#pragma once

#include "meeting/library/Meeting.h"
#include "meeting/ui/TranscriptSearch.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>

// What the recorder shows of the turns it is still writing.
struct TranscriptLiveState {
    // The open turn of each channel; a channel without an entry has none.
    QMap<MeetingChannel, QUuid> openTurn;
    // Each channel's unfinished text.
    QMap<MeetingChannel, QString> volatileText;
    QMap<MeetingChannel, float> levels;
};

// One drawn turn of the transcript and how it is drawn.
struct TranscriptRow {
    // Into the meeting's turns.
    int turnIndex = 0;
    // The turn opens a speaker block.
    bool showHeader = false;
    // The turn is its channel's open turn in a live meeting.
    bool isOpen = false;
    QString volatileText;
    float level = 0;
    bool playing = false;

    bool operator==(const TranscriptRow&) const = default;
};

// Decides which turns the transcript shows, in stored order, and where speaker blocks
// begin among them.
class TranscriptRows
{
public:
    // Turns of one speaker further apart than this start a new block.
    static constexpr double blockGap = 90;

    // In a live meeting, closed turns without text are left out; a query (trimmed of
    // spaces and tabs) keeps only the turns whose text or translation holds it.
    QList<TranscriptRow> compute(const Meeting& meeting, bool live,
        const TranscriptLiveState& state, const std::optional<QUuid>& playingTurn,
        const QString& query);

private:
    TranscriptSearch search_;
};

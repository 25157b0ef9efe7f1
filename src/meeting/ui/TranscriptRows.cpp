#include "meeting/ui/TranscriptRows.h"

QList<TranscriptRow> TranscriptRows::compute(const Meeting& meeting, bool live,
    const TranscriptLiveState& state, const std::optional<QUuid>& playingTurn, const QString& query)
{
    const QString needle = foldForSearch(trimSearchQuery(query));
    search_.prune(meeting.turns);

    QList<TranscriptRow> rows;
    rows.reserve(meeting.turns.size());
    const MeetingTurn* prev = nullptr;
    for (int i = 0; i < meeting.turns.size(); ++i) {
        const MeetingTurn& turn = meeting.turns.at(i);
        const auto open = state.openTurn.constFind(turn.channel);
        const bool isOpen = live && open != state.openTurn.cend() && *open == turn.id;
        if (live && turn.text.isEmpty() && !isOpen)
            continue;
        if (!needle.isEmpty() && !search_.matches(turn, needle))
            continue;

        TranscriptRow row;
        row.turnIndex = i;
        // Blocks form among the shown turns: the first match of a search always opens one.
        row.showHeader
            = !prev || prev->speakerID != turn.speakerID || turn.start - prev->end > blockGap;
        row.isOpen = isOpen;
        if (isOpen) {
            row.volatileText = state.volatileText.value(turn.channel);
            row.level = state.levels.value(turn.channel, 0.0f);
        }
        row.playing = playingTurn && *playingTurn == turn.id;
        rows.append(row);
        prev = &turn;
    }
    return rows;
}

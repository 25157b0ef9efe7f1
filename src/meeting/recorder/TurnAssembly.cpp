#include "meeting/recorder/TurnAssembly.h"

#include "core/TextCharacters.h"
#include "meeting/recorder/TranscriptText.h"

#include <algorithm>

TurnAssembly::Changes& TurnAssembly::Changes::operator|=(const Changes& other)
{
    volatileText = volatileText || other.volatileText;
    openTurns = openTurns || other.openTurns;
    meeting = meeting || other.meeting;
    if (other.textAdded)
        textAdded = other.textAdded;
    return *this;
}

QString TurnAssembly::volatileText(MeetingChannel channel) const
{
    // QMap keeps its keys in order: segments come out ascending.
    return volatile_.value(channel).values().join(u' ');
}

void TurnAssembly::reset(const QMap<MeetingChannel, QUuid>& speakers)
{
    volatile_.clear();
    openTurn_.clear();
    heldOverPause_.clear();
    lastSpeaker_ = speakers;
}

void TurnAssembly::show(
    const QMap<MeetingChannel, QMap<int, QString>>& pieces, const QMap<MeetingChannel, QUuid>& open)
{
    volatile_ = pieces;
    openTurn_ = open;
    heldOverPause_.clear();
}

int TurnAssembly::turnIndex(MeetingChannel channel, Meeting& meeting, double t, Changes& changes)
{
    if (const auto open = openTurn_.find(channel); open != openTurn_.end()) {
        for (int i = 0; i < meeting.turns.size(); ++i) {
            const MeetingTurn& turn = meeting.turns[i];
            if (turn.id != *open)
                continue;
            if (turn.text.isEmpty())
                return i;
            if (i == meeting.turns.size() - 1 && t - turn.end <= continuationWindow)
                return i;
            break;
        }
    }
    MeetingTurn turn;
    if (lastSpeaker_.contains(channel)) {
        turn.speakerID = lastSpeaker_.value(channel);
    } else if (!meeting.speakers.isEmpty()) {
        const bool second = channel == MeetingChannel::them && meeting.speakers.size() >= 2;
        turn.speakerID = meeting.speakers[second ? 1 : 0].id;
    }
    turn.channel = channel;
    turn.start = t;
    turn.end = t;
    meeting.turns.append(turn);
    openTurn_[channel] = turn.id;
    changes.openTurns = true;
    return int(meeting.turns.size() - 1);
}

bool TurnAssembly::isEcho(
    const Meeting& meeting, EchoContext echo, const QString& text, double start, double end) const
{
    echo.meeting = &meeting;
    echo.themVolatile = volatileText(MeetingChannel::them);
    return EchoFilter::isEcho(echo, text, start, end);
}

TurnAssembly::Changes TurnAssembly::place(
    const LivePiece& piece, MeetingChannel channel, Meeting& meeting, const PieceContext& context)
{
    Changes changes;
    // Speech begun after a pause does not join the turn held open across it.
    if (heldOverPause_.contains(channel) && !heldOverPause_.value(channel).contains(piece.segment))
        closeAfterPause(channel, true, changes);
    // Never beyond the clock, never ending before it starts.
    const double s = std::min(context.now, piece.start + context.offset);
    const double e = std::min(context.now, std::max(piece.end + context.offset, s));
    const QString text = piece.text.trimmed();
    QMap<int, QString> pieces = volatile_.value(channel);
    // The echo test looks at the meeting as it stood before this piece.
    const bool echo = channel == MeetingChannel::me && !text.isEmpty()
        && isEcho(meeting, context.echo, text, s, e);

    if (piece.isFinal || text.isEmpty()) {
        pieces.remove(piece.segment);
        volatile_[channel] = pieces;
        changes.volatileText = true;
        // Speech held open across a pause closes its turn once it is over.
        const auto ended = [&] {
            if (heldOverPause_.contains(channel)) {
                heldOverPause_[channel].remove(piece.segment);
                closeAfterPause(channel, false, changes);
            }
            return changes;
        };
        if (!piece.isFinal || text.isEmpty() || echo)
            return ended();
        const int i = turnIndex(channel, meeting, s, changes);
        MeetingTurn& turn = meeting.turns[i];
        // The turn starts with its first words, however late the recogniser placed them
        // while they were unfinished.
        if (turn.text.isEmpty())
            turn.start = std::min(turn.start, s);
        turn.text = joinTranscriptText(turn.text, text);
        turn.end = std::max(turn.end, e);
        changes.textAdded = turn.id;
        changes.meeting = true;
        if (TextCharacters::count(turn.text) > turnLengthLimit && openTurn_.remove(channel))
            changes.openTurns = true;
        return ended();
    }
    if (echo)
        return changes;
    pieces[piece.segment] = text;
    volatile_[channel] = pieces;
    changes.volatileText = true;
    const int i = turnIndex(channel, meeting, s, changes);
    MeetingTurn& turn = meeting.turns[i];
    if (turn.text.isEmpty())
        turn.start = std::min(turn.start, s);
    turn.end = std::max(turn.end, e);
    changes.meeting = true;
    return changes;
}

void TurnAssembly::closeAfterPause(MeetingChannel channel, bool now, Changes& changes)
{
    if (!now && !heldOverPause_.value(channel).isEmpty())
        return;
    heldOverPause_.remove(channel);
    if (openTurn_.remove(channel))
        changes.openTurns = true;
}

TurnAssembly::Changes TurnAssembly::flush(Meeting& meeting, double now)
{
    Changes changes;
    for (MeetingChannel channel : {MeetingChannel::me, MeetingChannel::them}) {
        const QString text = volatileText(channel).trimmed();
        if (text.isEmpty())
            continue;
        const double t = meeting.turns.isEmpty() ? now : meeting.turns.constLast().end;
        const int i = turnIndex(channel, meeting, t, changes);
        meeting.turns[i].text = joinTranscriptText(meeting.turns[i].text, text);
    }
    volatile_.clear();
    // Nothing is unfinished any more: the turns held open across a pause close.
    for (MeetingChannel channel : heldOverPause_.keys())
        closeAfterPause(channel, true, changes);
    changes.volatileText = true;
    changes.meeting = true;
    return changes;
}

TurnAssembly::Changes TurnAssembly::closeQuietTurns(Meeting& meeting, double now)
{
    Changes changes;
    // Over a copy: closing a turn removes its entry from the map being walked.
    const QMap<MeetingChannel, QUuid> open = openTurn_;
    for (auto entry = open.cbegin(); entry != open.cend(); ++entry) {
        if (!volatile_.value(entry.key()).isEmpty())
            continue; // the recogniser is still working on this channel's speech
        const auto turn = std::find_if(meeting.turns.begin(), meeting.turns.end(),
            [&](const MeetingTurn& t) { return t.id == entry.value(); });
        if (turn == meeting.turns.end() || now - turn->end <= closeDelay)
            continue;
        openTurn_.remove(entry.key());
        changes.openTurns = true;
        if (turn->text.isEmpty()) {
            meeting.turns.erase(turn);
            changes.meeting = true;
        }
    }
    return changes;
}

TurnAssembly::Changes TurnAssembly::closeAllTurns()
{
    Changes changes;
    for (MeetingChannel channel : openTurn_.keys()) {
        const QList<int> unfinished = volatile_.value(channel).keys();
        if (unfinished.isEmpty()) {
            openTurn_.remove(channel);
            heldOverPause_.remove(channel);
            changes.openTurns = true;
        } else {
            heldOverPause_[channel] = QSet<int>(unfinished.begin(), unfinished.end());
        }
    }
    return changes;
}

void TurnAssembly::reassigned(
    MeetingChannel channel, const QUuid& turn, bool latestOfChannel, const QUuid& speaker)
{
    if (openTurn_.value(channel) == turn || latestOfChannel)
        lastSpeaker_[channel] = speaker;
}

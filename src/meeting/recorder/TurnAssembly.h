#pragma once

#include "meeting/library/Meeting.h"
#include "meeting/recorder/EchoFilter.h"
#include "meeting/recorder/LiveTranscriber.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

// How the recognisers' pieces become the turns of a meeting: each channel's unfinished
// text, the turn each channel's new text goes to, the speaker a new turn gets, and when a
// quiet turn closes. Plain state over a meeting passed in: no threads, no timers, no
// signals; the caller says what time it is and tells the views what changed.
class TurnAssembly
{
public:
    // A turn closes after this long without new text of its channel, …
    static constexpr double closeDelay = 2.2;
    // … new text joins the channel's last turn within this long of its end, …
    static constexpr double continuationWindow = 2.5;
    // … and a turn longer than this many characters takes no more text.
    static constexpr int turnLengthLimit = 480;

    // What a call changed, for the caller to announce.
    struct Changes {
        bool volatileText = false;
        bool openTurns = false;
        bool meeting = false;
        // The turn that received final text.
        std::optional<QUuid> textAdded;

        Changes& operator|=(const Changes& other);
    };

    // Where a piece lies and what the echo test may look at besides the turns.
    struct PieceContext {
        // Where the channel's audio starts on the meeting clock.
        double offset = 0;
        // The meeting clock now: no piece is placed beyond it.
        double now = 0;
        // Levels and switches for the echo test; its meeting and the other side's
        // unfinished text are filled in here.
        EchoContext echo;
    };

    const QMap<MeetingChannel, QMap<int, QString>>& volatilePieces() const { return volatile_; }
    const QMap<MeetingChannel, QUuid>& openTurn() const { return openTurn_; }
    // The channel's unfinished text: its segments in order, joined by blanks.
    QString volatileText(MeetingChannel channel) const;

    // Forgets everything, for a new recording whose channels start with these speakers.
    void reset(const QMap<MeetingChannel, QUuid>& speakers = {});
    // Replaces the unfinished text and open turns as a whole (the demo meeting).
    void show(const QMap<MeetingChannel, QMap<int, QString>>& pieces,
        const QMap<MeetingChannel, QUuid>& open);

    // The turn of `meeting` that new text of the channel at time `t` goes to: the open
    // turn while it continues, else a new turn appended for the channel's speaker.
    int turnIndex(MeetingChannel channel, Meeting& meeting, double t, Changes& changes);
    // Places a recognition result of the channel's transcriber (times on the channel's
    // audio) in `meeting`.
    Changes place(const LivePiece& piece, MeetingChannel channel, Meeting& meeting,
        const PieceContext& context);
    // Whether a microphone text from `start` to `end` is the other side heard again.
    bool isEcho(const Meeting& meeting, EchoContext echo, const QString& text, double start,
        double end) const;
    // Turns the channels' unfinished text into turn text, at the end of the last turn
    // (at `now` without turns).
    Changes flush(Meeting& meeting, double now);
    // Closes the open turns quiet for longer than closeDelay whose channel has no
    // unfinished text; a closed turn without text leaves the meeting.
    Changes closeQuietTurns(Meeting& meeting, double now);
    // Text after this starts new turns (a pause). Speech still being recognised (a
    // channel's unfinished text) stays with the turn it began in, which stays open, and
    // shown, until that speech is final.
    Changes closeAllTurns();
    // The channel's next new turns go to `speaker` when `turn` is its open turn or
    // `latestOfChannel` says no later turn of the channel exists.
    void reassigned(
        MeetingChannel channel, const QUuid& turn, bool latestOfChannel, const QUuid& speaker);

private:
    // Closes the channel's open turn held open across a pause once none of the speech it
    // was held for is left unfinished, or `now` (speech begun after the pause came).
    void closeAfterPause(MeetingChannel channel, bool now, Changes& changes);

    QMap<MeetingChannel, QMap<int, QString>> volatile_;
    // The segments of each channel that were unfinished at a pause: their open turn stays
    // for them alone.
    QMap<MeetingChannel, QSet<int>> heldOverPause_;
    QMap<MeetingChannel, QUuid> openTurn_;
    QMap<MeetingChannel, QUuid> lastSpeaker_;
};

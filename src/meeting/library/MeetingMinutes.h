#pragma once

#include "core/AppLanguage.h"
#include "meeting/library/Meeting.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// The texts a language model is given to write a meeting's minutes, and how a long
// transcript is cut into pieces it can read. Lengths are counted in characters as people
// count them (grapheme clusters), never in bytes or UTF-16 units.
namespace MeetingMinutes
{
// A line closes the chunk before it when the chunk plus the whole line reach this length.
constexpr int kChunkThreshold = 5001;
// A line gives at most this many characters to its chunk; the rest is never sent.
constexpr int kLineCap = 5000;
// The joined notes of a long transcript are cut to this many characters.
constexpr int kNotesCap = 9000;

// "[mm:ss] Name: text" per turn with text, in turn order, joined by line feeds; a speaker
// that no longer exists is named "?". Cut to `limit` characters when given.
QString transcriptText(const Meeting& meeting, std::optional<int> limit = std::nullopt);

// The English name of the interface language ("Vietnamese"); "English" when there is none.
QString languageName(AppLanguage language);
// The standing instructions of every request.
QString instructions(const QString& languageName);
// The request for the minutes, ending with the whole transcript: also what the user copies
// to paste into another assistant.
QString minutesPrompt(const Meeting& meeting, const QString& languageName);
QString minutesPrompt(const Meeting& meeting); // in the interface language
// The request for the minutes of a transcript that fits one chunk.
QString singleChunkPrompt(const QString& chunk, const QString& languageName);
// The request for the minutes from the notes of a long transcript.
QString notesMinutesPrompt(const QString& joinedNotes, const QString& languageName);
// The request for the notes of one chunk.
QString notesPrompt(const QString& chunk);

// The transcript's non-empty lines packed into chunks, each line ending with a line feed.
QStringList chunks(const QString& transcript);
// The notes in order, two line feeds apart, cut to kNotesCap characters.
QString joinNotes(const QStringList& notes);
} // namespace MeetingMinutes

// Whether minutes can be written now, as far as the last check knows.
struct MinutesAvailability {
    enum class State {
        checking, // no answer yet from the configured endpoint
        available,
        notConfigured, // no endpoint set
        invalidEndpoint, // set, but not an http or https address
        notReachable, // the endpoint did not answer its model list in time
    };
    State state = State::checking;
    // The endpoint setting the answer is for, named in the messages.
    QString endpoint;

    bool usable() const { return state == State::available; }
    // What to tell the user; empty when usable.
    QString message() const;

    bool operator==(const MinutesAvailability&) const = default;
};

// Why minutes could not be written. `message()` is the localised text shown to the user.
struct MinutesError {
    enum class Code {
        nothingToSummarize = 4, // no turn has text
        notConfigured,
        invalidEndpoint,
        notReachable, // connection refused, host unknown, and the like
        timedOut, // no whole answer before the deadline
        httpStatus, // the server answered with a status other than 2xx
        badReply, // the answer was not the expected JSON
        redirectRefused, // the server sent the request somewhere else
        cancelled,
        connectionReset, // the server closed the connection without answering
        brokenOff, // the answer broke off halfway
    };
    MinutesError() = default;
    MinutesError(Code code, QString detail = {}, int httpStatus = 0)
        : code(code)
        , detail(std::move(detail))
        , httpStatus(httpStatus)
    {
    }

    Code code = Code::badReply;
    // The endpoint for the three endpoint errors; otherwise what the server or the network
    // said, for the log. May be empty.
    QString detail;
    int httpStatus = 0;

    QString message() const;
};

using MinutesOutcome = std::variant<MeetingSummary, MinutesError>;

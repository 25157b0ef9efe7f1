#pragma once

#include "meeting/library/Meeting.h"

#include <QLocale>
#include <QString>

class NotesStore;

// The texts a meeting is exported as. Turns are taken in order; a turn whose speaker is
// unknown is written with an empty name; lines end in single line feeds.
namespace MeetingTextExport
{

// Dates are written as LocaleFormats::dates() writes them: in the interface language's
// words, in the session's region for dates ("17 Dec 2026" for English in Britain).
QLocale interfaceLocale();
// The locale's own medium date: day, short month name (or number) and year, no weekday.
QString mediumDateFormat(const QLocale& locale);
// The locale's short time with only the pattern letters Qt renders: "ah:mm" for
// Traditional Chinese, whose data writes the period of the day as "B".
QString shortTimeFormat(const QLocale& locale);

// The text on one line: every control character (a line break, a tab) becomes a space,
// for a title that heads a file or names it.
QString oneLine(const QString& text);

// "<date> · <length> · Speakers: <names>": the date in the long form with a short time,
// in `locale` (the interface language's by default); only speakers who have a turn.
QString infoLine(const Meeting& meeting, const QLocale& locale = interfaceLocale());
// Title, info line, the minutes, the starred turns and the transcript; translations under
// their turns when asked for.
QString markdownMinutes(
    const Meeting& meeting, bool includeTranslations, const QLocale& locale = interfaceLocale());
// Title, info line and one line per turn, translations indented under theirs.
QString plainTranscript(const Meeting& meeting, const QLocale& locale = interfaceLocale());
// One subtitle per turn with text, each shown at least one second.
QString srtTranscript(const Meeting& meeting);
// "01:02:05,400": whole milliseconds, halves rounded away from zero.
QString srtTimestamp(double seconds);

// Adds the Markdown minutes, without translations and without the "# " before the
// title, as a new note at the front of the notes list; the store saves it shortly after.
void saveToNotes(const Meeting& meeting, NotesStore& notes);

} // namespace MeetingTextExport

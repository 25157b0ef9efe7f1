#include "meeting/library/MeetingTextExport.h"

#include "clipboard/Note.h"
#include "clipboard/NotesStore.h"
#include "core/AppLanguage.h"
#include "core/LocaleFormats.h"
#include "core/TextLookup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unicode/udat.h>

namespace MeetingTextExport
{

namespace
{

// Beyond this a time is no meeting's; it keeps the conversion to milliseconds defined.
constexpr double kLongestSeconds = 1e12;

QString speakerName(const Meeting& meeting, const QUuid& id)
{
    const auto speaker = meeting.speaker(id);
    return speaker ? speaker->name : QString();
}

QString bulletList(const QString& heading, const QStringList& items, const QString& bullet)
{
    if (items.isEmpty())
        return {};
    QStringList lines;
    for (const QString& item : items)
        lines.append(bullet + item);
    return QStringLiteral("### ") + heading + u'\n' + lines.join(u'\n') + QStringLiteral("\n\n");
}

} // namespace

QLocale interfaceLocale()
{
    return LocaleFormats::shared().dates();
}

namespace
{

// A date or time pattern of the locale data written with the letters Qt renders. The data
// may use letters Qt does not know, and those would be shown as they stand ("B9:52" in
// Traditional Chinese, "y" for the year): the period of the day ("B", "b") is written as
// Qt's morning/afternoon mark, the hours counted from 0 or 1 as Qt's own, the year and the
// stand-alone month and weekday as Qt writes them, anything else unknown is left out.
QString qtPattern(const QString& given)
{
    QString format;
    format.reserve(given.size() + 4);
    bool quoted = false;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QChar c = given.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            format += c;
            continue;
        }
        if (quoted || !c.isLetter() || c.unicode() > 0x7f) {
            format += c;
            continue;
        }
        qsizetype run = 1;
        while (i + run < given.size() && given.at(i + run) == c)
            ++run;
        const QString letters = given.mid(i, run);
        i += run - 1;
        switch (c.unicode()) {
        case u'h':
        case u'H':
        case u'm':
        case u's':
        case u'z':
        case u't':
        case u'a':
        case u'A':
        case u'p':
        case u'P':
        case u'd':
        case u'M':
            format += letters;
            break;
        case u'y':
        case u'u':
            // Only two letters mean the short year; one or more than two mean it whole.
            format += run == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case u'L':
            format += QString(run, u'M');
            break;
        case u'E':
        case u'c':
            format += run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
            break;
        case u'b':
        case u'B':
            format += QStringLiteral("AP");
            break;
        case u'K':
            format += QString(run, u'h');
            break;
        case u'k':
            format += QString(run, u'H');
            break;
        default:
            break;
        }
    }
    return format.simplified();
}

} // namespace

QString mediumDateFormat(const QLocale& locale)
{
    // The locale's own medium date ("Mar 5, 2026", "5 Mar 2026", "5 มี.ค. 2026"), in the
    // Gregorian calendar that every other date of the program is written in. Taken whole
    // from the locale data rather than cut out of the long date, whose words around the
    // weekday ("วันพฤหัสบดีที่ 5") belong to it.
    const QByteArray name = locale.name().toLatin1() + "@calendar=gregorian";
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* formatter
        = udat_open(UDAT_NONE, UDAT_MEDIUM, name.constData(), nullptr, 0, nullptr, 0, &status);
    std::array<UChar, 128> pattern{};
    int32_t length = 0;
    if (U_SUCCESS(status)) {
        length = udat_toPattern(formatter, false, pattern.data(), int32_t(pattern.size()), &status);
    }
    if (formatter)
        udat_close(formatter);
    if (U_FAILURE(status) || length <= 0)
        return locale.dateFormat(QLocale::ShortFormat);
    return qtPattern(QString(reinterpret_cast<const QChar*>(pattern.data()), length));
}

QString shortTimeFormat(const QLocale& locale)
{
    return qtPattern(locale.timeFormat(QLocale::ShortFormat));
}

QString oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

QString infoLine(const Meeting& meeting, const QLocale& locale)
{
    const QString date = locale.toString(
        meeting.created.toLocalTime(), mediumDateFormat(locale) + u' ' + shortTimeFormat(locale));
    QStringList names;
    for (const MeetingSpeaker& speaker : meeting.speakers) {
        const bool spoke = std::any_of(meeting.turns.cbegin(), meeting.turns.cend(),
            [&speaker](const MeetingTurn& turn) { return turn.speakerID == speaker.id; });
        if (spoke)
            names.append(speaker.name);
    }
    QString speakers = names.join(QStringLiteral(", "));
    if (speakers.isEmpty())
        speakers = QStringLiteral("—");
    return L("%@ · %@ · Người nói: %@", date, formatDuration(meeting.duration), speakers);
}

QString markdownMinutes(const Meeting& meeting, bool includeTranslations, const QLocale& locale)
{
    QString md = QStringLiteral("# ") + oneLine(meeting.title) + QStringLiteral("\n\n_")
        + infoLine(meeting, locale) + QStringLiteral("_\n\n");

    if (const auto& summary = meeting.summary) {
        md += QStringLiteral("## ") + L("Tóm tắt") + QStringLiteral("\n\n") + summary->overview
            + QStringLiteral("\n\n");
        md += bulletList(L("Ý chính"), summary->keyPoints, QStringLiteral("- "));
        md += bulletList(L("Quyết định"), summary->decisions, QStringLiteral("- "));
        md += bulletList(L("Việc cần làm"), summary->actionItems, QStringLiteral("- [ ] "));
    }

    QStringList marked;
    for (const MeetingTurn& turn : meeting.turns) {
        if (turn.starred)
            marked.append(QStringLiteral("- [") + formatDuration(turn.start)
                + QStringLiteral("] **") + speakerName(meeting, turn.speakerID)
                + QStringLiteral("**: ") + turn.text);
    }
    if (!marked.isEmpty())
        md += QStringLiteral("## ⭐ ") + L("Đã đánh dấu") + u'\n' + marked.join(u'\n')
            + QStringLiteral("\n\n");

    md += QStringLiteral("## ") + L("Biên bản") + QStringLiteral("\n\n");
    for (const MeetingTurn& turn : meeting.turns) {
        if (turn.text.isEmpty())
            continue;
        md += QStringLiteral("**[") + formatDuration(turn.start) + QStringLiteral("] ")
            + speakerName(meeting, turn.speakerID)
            + (turn.starred ? QStringLiteral(" ⭐") : QString()) + QStringLiteral(":** ") + turn.text
            + u'\n';
        if (includeTranslations && turn.translation)
            md += QStringLiteral("> ") + *turn.translation + u'\n';
        md += u'\n';
    }
    return md;
}

QString plainTranscript(const Meeting& meeting, const QLocale& locale)
{
    QString text
        = oneLine(meeting.title) + u'\n' + infoLine(meeting, locale) + QStringLiteral("\n\n");
    for (const MeetingTurn& turn : meeting.turns) {
        if (turn.text.isEmpty())
            continue;
        text += u'[' + formatDuration(turn.start) + QStringLiteral("] ")
            + speakerName(meeting, turn.speakerID) + QStringLiteral(": ") + turn.text + u'\n';
        if (turn.translation)
            text += QStringLiteral("    → ") + *turn.translation + u'\n';
    }
    return text;
}

QString srtTranscript(const Meeting& meeting)
{
    QList<const MeetingTurn*> spoken;
    for (const MeetingTurn& turn : meeting.turns) {
        if (!turn.text.isEmpty())
            spoken.append(&turn);
    }
    QString srt;
    for (qsizetype k = 0; k < spoken.size(); ++k) {
        const MeetingTurn& turn = *spoken[k];
        const double start = turn.start;
        // At least 1.5 s unless the next subtitle comes sooner, and never under 1 s.
        const double late = std::max(turn.end, start + 1.5);
        const double next = k + 1 < spoken.size() ? spoken[k + 1]->start : late;
        const double end = std::min(late, std::max(next, start + 1.0));
        // An empty line ends a cue: the text keeps only lines that hold something.
        QStringList lines
            = (speakerName(meeting, turn.speakerID) + QStringLiteral(": ") + turn.text)
                  .split(QRegularExpression(QStringLiteral("\r\n|[\n\r\v\f\u2028\u2029]")));
        lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
        srt += QString::number(k + 1) + u'\n' + srtTimestamp(start) + QStringLiteral(" --> ")
            + srtTimestamp(end) + u'\n' + lines.join(u'\n') + QStringLiteral("\n\n");
    }
    return srt;
}

QString srtTimestamp(double seconds)
{
    // Turn times come from the meeting clock, but a damaged file can hold anything, and
    // converting a NaN or an infinity to an integer is undefined.
    if (std::isnan(seconds) || seconds < 0)
        seconds = 0;
    const long long ms = std::llround(std::min(seconds, kLongestSeconds) * 1000);
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", ms / 3600000, (ms / 60000) % 60,
        (ms / 1000) % 60, ms % 1000);
}

void saveToNotes(const Meeting& meeting, NotesStore& notes)
{
    QString body = markdownMinutes(meeting, false);
    if (body.startsWith(QStringLiteral("# ")))
        body.remove(0, 2);
    QList<Note> list = notes.notes();
    list.prepend(Note::make(body));
    notes.setNotes(list);
    notes.scheduleSave();
}

} // namespace MeetingTextExport

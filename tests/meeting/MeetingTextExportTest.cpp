#include "meeting/library/MeetingTextExport.h"

#include "clipboard/NotesStore.h"
#include "core/AppLanguage.h"
#include "meeting/MeetingFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace MeetingTextExport;

namespace
{

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QString kDate = QStringLiteral("Mar 5, 2026 9:14 AM");

// The sample meeting, recorded at 09:14 local time.
Meeting meeting()
{
    Meeting m = sampleMeeting();
    m.created = QDateTime(QDate(2026, 3, 5), QTime(9, 14, 7));
    return m;
}

} // namespace

TEST(MeetingTextExport, MediumDatesHaveNoWeekdayAndAShortMonth)
{
    EXPECT_EQ(mediumDateFormat(kEnglish), QStringLiteral("MMM d, yyyy"));
    for (const char* name : {"de_DE", "fr_FR", "vi_VN", "ru_RU", "ja_JP", "pt_BR", "pl_PL"}) {
        const QLocale locale(QString::fromLatin1(name));
        const QString format = mediumDateFormat(locale);
        EXPECT_FALSE(format.contains(QStringLiteral("ddd"))) << name << format.toStdString();
        EXPECT_FALSE(format.contains(QStringLiteral("MMMM"))) << name << format.toStdString();
        const QString shown = locale.toString(QDate(2026, 3, 5), format);
        EXPECT_TRUE(shown.contains(u'5') && shown.contains(QStringLiteral("2026")))
            << name << shown.toStdString();
        EXPECT_FALSE(shown.startsWith(u',') || shown.startsWith(u' ')) << name;
    }
}

TEST(MeetingTextExport, DatesAreTheLocalesOwnMediumDatesInTheUsersRegion)
{
    struct Case {
        AppLanguage language;
        const char* user; // the session's locale
        const char* shown; // the date and time that open the info line
    };
    const Case cases[] = {
        // Thai's long date has words around its weekday ("วันพฤหัสบดีที่ 17"); none is left.
        {AppLanguage::th, "th_TH", "17 ธ.ค. 2026 18:46 · "},
        {AppLanguage::th, "en_US", "17 ธ.ค. 2026 18:46 · "},
        // A region of the interface language keeps its own forms: day first.
        {AppLanguage::en, "en_GB", "17 Dec 2026 18:46 · "},
        {AppLanguage::en, "en_AU", "17 Dec 2026 6:46 PM · "},
        {AppLanguage::en, "en_US", "Dec 17, 2026 6:46 PM · "},
        // The region of another language does not change the interface language's forms.
        {AppLanguage::en, "de_DE", "Dec 17, 2026 6:46 PM · "},
        {AppLanguage::de, "de_AT", "17.12.2026 18:46 · "},
        {AppLanguage::vi, "vi_VN", "17 thg 12, 2026 18:46 · "},
    };
    for (const Case& c : cases) {
        const QLocale locale = c.language.formatLocale(QLocale(QString::fromLatin1(c.user)));
        Meeting m = meeting();
        m.created = QDateTime(QDate(2026, 12, 17), QTime(18, 46));
        const QString line = infoLine(m, locale);
        SCOPED_TRACE(std::string(c.user) + ": " + line.toStdString());
        EXPECT_TRUE(line.startsWith(QString::fromUtf8(c.shown)));
        // The exports write the same line.
        EXPECT_EQ(plainTranscript(m, locale).section(u'\n', 1, 1), line);
        EXPECT_TRUE(markdownMinutes(m, true, locale).contains(u'_' + line + u'_'));
    }
}

TEST(MeetingTextExport, InfoLineNamesOnlyThoseWhoSpoke)
{
    Meeting m = meeting();
    EXPECT_EQ(infoLine(m, kEnglish), kDate + QStringLiteral(" · 02:05 · Speakers: Me, Lan"));

    // A speaker whose only turn is empty still counts; one without turns does not.
    m.speakers.append(MeetingSpeaker{QUuid::createUuid(), QStringLiteral("Silent"), 2});
    m.turns[1].text.clear();
    m.turns.removeLast();
    m.turns.removeFirst();
    m.duration = 3725;
    EXPECT_EQ(infoLine(m, kEnglish), kDate + QStringLiteral(" · 1:02:05 · Speakers: Lan"));

    m.turns.clear();
    EXPECT_EQ(infoLine(m, kEnglish), kDate + QStringLiteral(" · 1:02:05 · Speakers: —"));
}

TEST(MeetingTextExport, TimesShowThePeriodOfTheDayAsWordsInEveryExport)
{
    struct Case {
        const char* locale;
        QTime time;
        const char* shown;
    };
    // Traditional Chinese writes its period of the day with a pattern letter Qt does not
    // know; the others are there to keep what already read right.
    const Case cases[] = {
        {"zh_TW", QTime(9, 52), "上午9:52"},
        {"zh_TW", QTime(21, 52), "下午9:52"},
        {"ko_KR", QTime(9, 52), "오전 9:52"},
        {"ko_KR", QTime(21, 52), "오후 9:52"},
        {"zh_CN", QTime(21, 52), "21:52"},
        {"en_US", QTime(21, 52), "9:52 PM"},
    };
    for (const Case& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        Meeting m = meeting();
        m.created = QDateTime(QDate(2026, 12, 17), c.time);
        const QString line = infoLine(m, locale);
        const QString shown = QString::fromUtf8(c.shown);
        EXPECT_TRUE(line.contains(QStringLiteral(" ") + shown + QStringLiteral(" · ")))
            << c.locale << " " << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("B9"))) << c.locale;
        EXPECT_EQ(plainTranscript(m, locale).section(u'\n', 1, 1), line) << c.locale;
        EXPECT_TRUE(markdownMinutes(m, false, locale).contains(u'_' + line + u'_')) << c.locale;
    }
}

TEST(MeetingTextExport, MarkdownMinutes)
{
    const QString head = QStringLiteral("# Weekly sync\n\n_") + kDate
        + QStringLiteral(" · 02:05 · Speakers: Me, Lan_\n\n");
    const QString summary = QStringLiteral(
        "## Summary\n\nA short sync.\n\n### Key points\n- Budget\n\n### Decisions\n- Ship "
        "Friday\n\n### Action items\n- [ ] Lan writes notes\n\n");
    const QString marked = QStringLiteral("## ⭐ Marked\n- [00:04] **Lan**: Xin chào\n\n");
    const QString transcript = QStringLiteral(
        "## Transcript\n\n**[00:00] Me:** Hello everyone\n\n**[00:04] Lan ⭐:** Xin chào\n%1\n"
        "**[00:10] Me:** Let's start\n\n");

    const Meeting m = meeting();
    EXPECT_EQ(markdownMinutes(m, true, kEnglish),
        head + summary + marked + transcript.arg(QStringLiteral("> Hello\n")));
    EXPECT_EQ(markdownMinutes(m, false, kEnglish), head + summary + marked + transcript.arg(""));

    // No minutes, an overview alone, an empty translation, a starred turn without text.
    Meeting bare = m;
    bare.summary.reset();
    bare.turns[1].translation = QString();
    bare.turns[2].starred = true;
    bare.turns[2].text.clear();
    EXPECT_EQ(markdownMinutes(bare, true, kEnglish),
        head
            + QStringLiteral("## ⭐ Marked\n- [00:04] **Lan**: Xin chào\n- [00:10] **Me**: \n\n"
                             "## Transcript\n\n**[00:00] Me:** Hello everyone\n\n**[00:04] Lan "
                             "⭐:** Xin chào\n> \n\n"));
    bare.summary = MeetingSummary{QStringLiteral("Only this."), {}, {}, {}, m.created};
    EXPECT_TRUE(markdownMinutes(bare, false, kEnglish)
                    .contains(QStringLiteral("## Summary\n\nOnly this.\n\n## ⭐ Marked")));
}

TEST(MeetingTextExport, PlainTranscript)
{
    Meeting m = meeting();
    m.turns[0].speakerID = QUuid::createUuid(); // nobody we know
    EXPECT_EQ(plainTranscript(m, kEnglish),
        QStringLiteral("Weekly sync\n") + kDate
            + QStringLiteral(" · 02:05 · Speakers: Me, Lan\n\n[00:00] : Hello everyone\n[00:04] "
                             "Lan: Xin chào\n    → Hello\n[00:10] Me: Let's start\n"));

    for (MeetingTurn& t : m.turns)
        t.text.clear();
    EXPECT_TRUE(plainTranscript(m, kEnglish).endsWith(QStringLiteral("Speakers: Me, Lan\n\n")));
    EXPECT_EQ(srtTranscript(m), QString());
}

TEST(MeetingTextExport, Subtitles)
{
    Meeting m = meeting();
    const std::tuple<double, double, const char*> turns[] = {{0.0, 0.3, "a"}, {0.4, 5.0, "b"},
        {10.0, 10.2, ""}, {10.0, 10.2, "c"}, {20.0, 22.0, "one\n\ntwo\r\n \nthree\n"}};
    m.turns.clear();
    for (const auto& [start, end, text] : turns)
        m.turns.append(MeetingTurn{QUuid::createUuid(), m.speakers[0].id, MeetingChannel::me, start,
            end, QString::fromUtf8(text), QStringLiteral("ignored"), false});
    EXPECT_EQ(srtTranscript(m),
        QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\nMe: a\n\n"
                       "2\n00:00:00,400 --> 00:00:05,000\nMe: b\n\n"
                       "3\n00:00:10,000 --> 00:00:11,500\nMe: c\n\n"
                       // An empty line would end the cue early.
                       "4\n00:00:20,000 --> 00:00:22,000\nMe: one\ntwo\nthree\n\n"));

    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> times[] = {
        {0, "00:00:00,000"},
        {0.0005, "00:00:00,001"},
        {59.999, "00:00:59,999"},
        {59.9996, "00:01:00,000"},
        {3600, "01:00:00,000"},
        {3725.4, "01:02:05,400"},
        {360000, "100:00:00,000"},
        {-1, "00:00:00,000"},
        {std::nan(""), "00:00:00,000"},
        {-inf, "00:00:00,000"},
        {inf, "277777777:46:40,000"},
    };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(srtTimestamp(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(MeetingTextExport, SavedToNotesFirstWithoutTheTitleMark)
{
    QTemporaryDir dir;
    NotesStore notes(dir.filePath(QStringLiteral("notes.json")));
    QList<Note> existing{Note::make(QStringLiteral("older"))};
    notes.setNotes(existing);

    saveToNotes(meeting(), notes);
    ASSERT_EQ(notes.notes().size(), 2);
    const QString body = notes.notes().first().body;
    EXPECT_TRUE(body.startsWith(QStringLiteral("Weekly sync\n\n_"))) << body.toStdString();
    EXPECT_EQ(body, markdownMinutes(meeting(), false).mid(2));
    EXPECT_TRUE(body.contains(QStringLiteral("\n## Summary")));
    EXPECT_FALSE(body.contains(QStringLiteral("> Hello")));
    EXPECT_EQ(notes.notes().last().body, QStringLiteral("older"));
    notes.flush();
    EXPECT_TRUE(QFile::exists(notes.filePath()));
}

#include "meeting/library/MinutesReplyParser.h"

#include "clipboard/QtPrinters.h"

#include <gtest/gtest.h>

TEST(MinutesReplyParser, readsEveryKindOfReply)
{
    struct Case {
        const char* name;
        const char* reply;
        const char* overview;
        QStringList keyPoints;
        QStringList decisions;
        QStringList actionItems;
    };
    const Case cases[] = {
        {"requested layout, none as the only decision",
            "OVERVIEW: We planned the release.\nKEY POINTS:\n- Budget is fixed\n- QA needs a "
            "week\nDECISIONS:\n- none\nACTION ITEMS:\n- Lan: write notes by Friday\n",
            "We planned the release.", {"Budget is fixed", "QA needs a week"}, {},
            {"Lan: write notes by Friday"}},
        {"bold header with the colon inside, any letter case",
            "**Overview:** Budget review: approved.\n**key points:**\n• Numbers match",
            "Budget review: approved.", {"Numbers match"}, {}, {}},
        {"empty overview header, then two plain lines", "OVERVIEW:\nFirst line.\n  Second line.  ",
            "First line. Second line.", {}, {}, {}},
        {"a second overview header replaces the first", "OVERVIEW: old\nOVERVIEW: new", "new", {},
            {}, {}},
        {"text after KEY POINTS: is lost", "KEY POINTS: lost text\n* kept", "", {"kept"}, {}, {}},
        {"bullets under the overview become key points; plain lines still join the overview",
            "OVERVIEW: o\n- a point\n\tmore text", "o more text", {"a point"}, {}, {}},
        {"placeholder suffixes and words",
            "DECISIONS:\n- Ship it - none\n- None.\n- (none)\n- N/A\n- không có\n- なし\n- 없음\n"
            "- 无\n-\nACTION ITEMS:\n- Call Bob (không có)\n- Plan \u2013 None\n- Đi - N/A\n",
            "", {}, {"Ship it"}, {"Call Bob", "Plan", "Đi"}},
        {"a numbered line is no bullet", "OVERVIEW: start\n1. numbered\nDECISIONS:\n2. dropped",
            "start 1. numbered", {}, {}, {}},
        {"a Markdown heading is no header", "OVERVIEW: o\n## Decisions\n- x", "o ## Decisions",
            {"x"}, {}, {}},
        {"no header, no bullet: the whole reply", "\n  Just a paragraph.\nAnd more.  \n\n",
            "Just a paragraph.\nAnd more.", {}, {}, {}},
        {"bullets before any header belong nowhere", "- one\n- two", "", {}, {}, {}},
        {"marker runs and stars", "ACTION ITEMS:\n-- * • Nested markers\n*   star item", "", {}, {},
            {"Nested markers", "star item"}},
        {"empty reply", "", "", {}, {}, {}},
    };
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    for (const Case& c : cases) {
        const MeetingSummary s = parseMinutes(QString::fromUtf8(c.reply), now);
        EXPECT_EQ(s.overview, QString::fromUtf8(c.overview)) << c.name;
        EXPECT_EQ(s.keyPoints, c.keyPoints) << c.name;
        EXPECT_EQ(s.decisions, c.decisions) << c.name;
        EXPECT_EQ(s.actionItems, c.actionItems) << c.name;
        EXPECT_EQ(s.created, now) << c.name;
    }
}

#include "meeting/recorder/TranscriptText.h"

#include "meeting/recorder/EchoFilter.h"

#include <gtest/gtest.h>

TEST(TranscriptText, tokens)
{
    struct Case {
        const char* text;
        QStringList words;
    };
    for (const Case& c : {
             Case{"Chào cả nhà, hôm nay mình chốt lịch ra mắt bản 1.2 nhé.",
                 {"chào", "cả", "nhà", "hôm", "nay", "mình", "chốt", "lịch", "ra", "mắt", "bản",
                     "1", "2", "nhé"}},
             Case{"Ok, OK ok!", {"ok", "ok", "ok"}},
             Case{"don't e-mail", {"don", "t", "e", "mail"}},
             Case{"今日は 会議です。", {"今日は", "会議です"}},
             Case{"ÉCOLE 😀 naïve", {"école", "naïve"}},
             // A combining mark stays inside its word.
             Case{"cafe\u0301 ok", {"cafe\u0301", "ok"}},
             Case{"", {}},
             Case{" ,.!? ", {}},
         }) {
        EXPECT_EQ(meetingTokens(QString::fromUtf8(c.text)), c.words) << c.text;
    }
    QSet<QString> set;
    addTokens(meetingTokens("Ok, OK ok!"), set);
    EXPECT_EQ(set, QSet<QString>{"ok"});
}

TEST(TranscriptText, joining)
{
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    };
    for (const Case& c : {
             Case{"hello", "world", "hello world"},
             Case{"你好", "世界", "你好世界"},
             Case{"hello", "世界", "hello世界"},
             Case{"世界", "hello", "世界hello"},
             Case{"안녕", "하세요", "안녕하세요"},
             Case{"ｈｅｌｌｏ", "world", "ｈｅｌｌｏworld"},
             Case{"end.", "「quote", "end.「quote"}, // U+300C opens the range
             Case{"a", "\u2FFF", "a \u2FFF"}, // just below it
             Case{"", "world", "world"},
             Case{"hello", "", "hello"},
         }) {
        EXPECT_EQ(joinTranscriptText(QString::fromUtf8(c.first), QString::fromUtf8(c.second)),
            QString::fromUtf8(c.joined))
            << c.first << "|" << c.second;
    }
}

namespace
{
MeetingTurn themTurn(double start, double end, const QString& text)
{
    MeetingTurn t;
    t.channel = MeetingChannel::them;
    t.start = start;
    t.end = end;
    t.text = text;
    return t;
}
} // namespace

// Each rule of the echo test with a case on each side of its threshold.
TEST(EchoFilter, rules)
{
    Meeting meeting;
    meeting.turns = {themTurn(0, 2, "completely different words"),
        themTurn(10, 17, "thanks everyone for joining"), [] {
            MeetingTurn mine;
            mine.channel = MeetingChannel::me;
            mine.start = 17;
            mine.end = 19;
            mine.text = "nothing of theirs";
            return mine;
        }()};
    struct Case {
        const char* name;
        QString text;
        double start;
        double end;
        bool echoCancel;
        QString themVolatile;
        std::optional<float> themLevel;
        QList<LevelEntry> themLevels;
        QList<LevelEntry> meLevels;
        bool echo;
    };
    const QList<LevelEntry> none;
    const QList<Case> cases = {
        // Shared words: at least half of two or more words, whatever the setting.
        {"sharedWords", "thanks everyone", 20, 21, false, {}, {}, none, none, true},
        {"halfShared", "thanks a lot", 20, 21, false, {}, {}, none, none, false},
        {"halfSharedEven", "thanks lot", 20, 21, false, {}, {}, none, none, true},
        {"oneWordNeverShared", "thanks", 40, 41, false, {}, {}, none, none, false},
        {"volatileWordsCount", "hello there", 40, 41, false, "well hello there", {}, none, none,
            true},
        // Turns that ended more than 8 s before the piece, and all before them, are not read.
        {"lookBackEdge", "thanks everyone", 25, 26, false, {}, {}, none, none, true},
        {"pastLookBack", "thanks everyone", 25.01, 26, false, {}, {}, none, none, false},
        // The other side active (unfinished text, or level above 0.15): up to 3 words.
        {"activeByText", "one two three", 40, 41, true, "x", {}, none, none, true},
        {"activeFourWords", "one two three four", 40, 41, true, "x", {}, none, none, false},
        {"activeByLevel", "yes", 40, 41, true, {}, 0.16f, none, none, true},
        {"levelNotAbove", "yes", 40, 41, true, {}, 0.15f, none, none, false},
        {"activeNeedsSetting", "yes", 40, 41, false, "x", {}, none, none, false},
        // Quiet other side: overlap with them-turns widened by 0.5 s.
        {"overlapLong", "ok sure", 16.8, 17.8, true, {}, 0.1f, none, none, true}, // 0.7 > 0.6
        {"overlapTooSmall", "ok sure", 17, 18, true, {}, 0.1f, none, none, false}, // 0.5 < 0.6
        {"overlapFourWords", "ok sure fine then", 16.8, 17.8, true, {}, 0.1f, none, none, false},
        {"overlapShortPiece", "ok sure", 17.1, 17.5, true, {}, {}, none, none, true}, // 0.4 > 0.3
        {"overlapShortSmall", "ok sure", 17.25, 17.5, true, {}, {}, none, none, false}, // 0.25
        // Loudness over the piece widened by 0.2 s.
        {"loudOther", "a b c d", 40, 41, true, {}, {}, {{40.5, 0.5f}}, {{40.5, 0.4f}}, true},
        {"micLoudEnough", "a b c d", 40, 41, true, {}, {}, {{40.5, 0.7f}}, {{40.5, 0.62f}}, false},
        {"otherNotLoud", "a b c d", 40, 41, true, {}, {}, {{40.5, 0.3f}}, {{40.5, 0.1f}}, false},
        {"micLouder", "a b c d", 40, 41, true, {}, {}, {{40.5, 0.5f}}, {{40.5, 0.55f}}, false},
        {"levelWindowEdge", "a b c d", 40, 41, true, {}, {}, {{39.8, 0.5f}}, {{41.2, 0.4f}}, true},
        {"outsideWindow", "a b c d", 40, 41, true, {}, {}, {{39.7, 0.5f}}, {{40.5, 0.4f}}, false},
        {"noWords", "…", 40, 41, true, "x", 0.9f, none, none, false},
    };
    for (const Case& c : cases) {
        EchoContext context{
            true, &meeting, c.themVolatile, c.themLevel, c.themLevels, c.meLevels, c.echoCancel};
        EXPECT_EQ(EchoFilter::isEcho(context, c.text, c.start, c.end), c.echo) << c.name;
    }
    // Without the other side's channel or a meeting nothing is an echo.
    EchoContext noThem{false, &meeting, "x", 0.9f, {}, {}, true};
    EXPECT_FALSE(EchoFilter::isEcho(noThem, "thanks everyone", 20, 21));
    EchoContext noMeeting{true, nullptr, "x", 0.9f, {}, {}, true};
    EXPECT_FALSE(EchoFilter::isEcho(noMeeting, "thanks everyone", 20, 21));
}

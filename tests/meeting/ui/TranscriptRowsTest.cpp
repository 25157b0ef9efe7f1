#include "meeting/ui/TranscriptRows.h"

#include <gtest/gtest.h>

namespace
{
const QUuid ana = QUuid::createUuid();
const QUuid ben = QUuid::createUuid();

MeetingTurn turn(const QUuid& speaker, double start, double end, const QString& text,
    MeetingChannel channel = MeetingChannel::them,
    std::optional<QString> translation = std::nullopt)
{
    MeetingTurn t;
    t.speakerID = speaker;
    t.channel = channel;
    t.start = start;
    t.end = end;
    t.text = text;
    t.translation = translation;
    return t;
}

Meeting meetingOf(QList<MeetingTurn> turns)
{
    Meeting m;
    m.speakers = {{ana, "Ana", 0}, {ben, "Ben", 1}};
    m.turns = std::move(turns);
    return m;
}

QList<int> shownIndices(const QList<TranscriptRow>& rows)
{
    QList<int> out;
    for (const TranscriptRow& r : rows)
        out.append(r.turnIndex);
    return out;
}

QList<bool> headers(const QList<TranscriptRow>& rows)
{
    QList<bool> out;
    for (const TranscriptRow& r : rows)
        out.append(r.showHeader);
    return out;
}
} // namespace

TEST(TranscriptSearchTest, FoldsCaseMarksWidthAndStrokedD)
{
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"Đà Nẵng", "da nang"},
        {"đường", "duong"},
        {"ＡＢＣ１２", "abc12"},
        {"Crème Brûlée", "creme brulee"},
        {"STRASSE", "strasse"},
        {"Tiếng Việt", "tieng viet"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldForSearch(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

TEST(TranscriptSearchTest, TrimsSpacesAndTabsButNotLineBreaks)
{
    EXPECT_EQ(trimSearchQuery(" \t nang \t"), "nang");
    EXPECT_EQ(trimSearchQuery(QString::fromUtf8("\u3000nang\u00a0")), "nang");
    EXPECT_EQ(trimSearchQuery("\nnang\n "), "\nnang\n");
    EXPECT_EQ(trimSearchQuery(" \t "), "");
}

TEST(TranscriptRowsTest, ShownTurnsLiveAndReview)
{
    MeetingTurn closedEmpty = turn(ana, 0, 1, "");
    MeetingTurn said = turn(ana, 2, 3, "said", MeetingChannel::me);
    MeetingTurn openEmpty = turn(ben, 4, 5, "", MeetingChannel::them);
    MeetingTurn meOpenElsewhere = turn(ana, 6, 7, "", MeetingChannel::me);
    const Meeting m = meetingOf({closedEmpty, said, openEmpty, meOpenElsewhere});

    TranscriptLiveState state;
    state.openTurn[MeetingChannel::them] = openEmpty.id;
    state.volatileText[MeetingChannel::them] = "typing";
    state.volatileText[MeetingChannel::me] = "other channel";
    state.levels[MeetingChannel::them] = 0.4f;

    TranscriptRows rows;
    const auto live = rows.compute(m, true, state, std::nullopt, "");
    EXPECT_EQ(shownIndices(live), (QList<int>{1, 2}));
    EXPECT_FALSE(live[0].isOpen);
    EXPECT_EQ(live[0].volatileText, "");
    EXPECT_EQ(live[0].level, 0.0f);
    EXPECT_TRUE(live[1].isOpen);
    EXPECT_EQ(live[1].volatileText, "typing");
    EXPECT_EQ(live[1].level, 0.4f);

    // The review shows every turn, and no turn is open there.
    const auto review = rows.compute(m, false, state, said.id, "");
    EXPECT_EQ(shownIndices(review), (QList<int>{0, 1, 2, 3}));
    for (const TranscriptRow& r : review)
        EXPECT_FALSE(r.isOpen);
    EXPECT_EQ(review[1].playing, true);
    EXPECT_EQ(review[0].playing, false);
}

TEST(TranscriptRowsTest, OpenTurnWithoutLevelEntryHasLevelZero)
{
    MeetingTurn open = turn(ana, 0, 1, "hi");
    TranscriptLiveState state;
    state.openTurn[MeetingChannel::them] = open.id;
    TranscriptRows rows;
    const auto shown = rows.compute(meetingOf({open}), true, state, std::nullopt, "");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].isOpen);
    EXPECT_EQ(shown[0].level, 0.0f);
}

TEST(TranscriptRowsTest, HeaderRules)
{
    struct Case {
        const char* name;
        QList<MeetingTurn> turns;
        QList<bool> headers;
    };
    const Case cases[] = {
        {"same speaker 90 s apart", {turn(ana, 0, 10, "a"), turn(ana, 100, 110, "b")},
            {true, false}},
        {"same speaker 90.5 s apart", {turn(ana, 0, 10, "a"), turn(ana, 100.5, 110, "b")},
            {true, true}},
        {"speaker change", {turn(ana, 0, 10, "a"), turn(ben, 11, 12, "b")}, {true, true}},
        {"overlap", {turn(ana, 0, 10, "a"), turn(ana, 5, 12, "b"), turn(ana, 13, 14, "c")},
            {true, false, false}},
        {"back to the first speaker",
            {turn(ana, 0, 1, "a"), turn(ben, 2, 3, "b"), turn(ana, 4, 5, "c")}, {true, true, true}},
    };
    for (const Case& c : cases) {
        TranscriptRows rows;
        EXPECT_EQ(headers(rows.compute(meetingOf(c.turns), false, {}, std::nullopt, "")), c.headers)
            << c.name;
    }
}

TEST(TranscriptRowsTest, BlocksFormAmongShownTurns)
{
    // Live: the hidden empty turn of Ben between two of Ana's does not split her block.
    const Meeting m = meetingOf({turn(ana, 0, 1, "one"), turn(ben, 2, 3, ""),
        turn(ana, 4, 5, "two"), turn(ana, 6, 7, "apple two")});
    TranscriptRows rows;
    EXPECT_EQ(
        headers(rows.compute(m, true, {}, std::nullopt, "")), (QList<bool>{true, false, false}));
    EXPECT_EQ(headers(rows.compute(m, false, {}, std::nullopt, "")),
        (QList<bool>{true, true, true, false}));
    // A search: the first match opens a block even though Ana spoke just before it.
    const auto found = rows.compute(m, false, {}, std::nullopt, "two");
    EXPECT_EQ(shownIndices(found), (QList<int>{2, 3}));
    EXPECT_EQ(headers(found), (QList<bool>{true, false}));
}

TEST(TranscriptRowsTest, QueryMatching)
{
    const Meeting m = meetingOf({
        turn(ana, 0, 1, QString::fromUtf8("Chúng ta gặp ở Đà Nẵng")),
        turn(ben, 2, 3, "Bonjour", MeetingChannel::them, QStringLiteral("Good morning")),
        turn(ana, 4, 5, QString::fromUtf8("ＦＵＬＬ width")),
        turn(ben, 6, 7, "multi\nline"),
    });
    struct Case {
        QString query;
        QList<int> shown;
    };
    const Case cases[] = {
        {"", {0, 1, 2, 3}},
        {" \t ", {0, 1, 2, 3}},
        {"da nang", {0}},
        {"  DA NANG\t", {0}},
        {QString::fromUtf8("ĐÀ"), {0}},
        {"good morning", {1}},
        {"bonjour", {1}},
        {"full", {2}},
        {"i\nl", {3}},
        {"nothing here", {}},
    };
    TranscriptRows rows;
    for (const Case& c : cases)
        EXPECT_EQ(shownIndices(rows.compute(m, false, {}, std::nullopt, c.query)), c.shown)
            << c.query.toStdString();
}

TEST(TranscriptRowsTest, SearchFollowsEditedText)
{
    Meeting m = meetingOf({turn(ana, 0, 1, "alpha")});
    TranscriptRows rows;
    EXPECT_EQ(rows.compute(m, false, {}, std::nullopt, "alpha").size(), 1);
    m.turns[0].text = "beta";
    EXPECT_EQ(rows.compute(m, false, {}, std::nullopt, "alpha").size(), 0);
    EXPECT_EQ(rows.compute(m, false, {}, std::nullopt, "beta").size(), 1);
    m.turns[0].translation = QStringLiteral("gamma");
    EXPECT_EQ(rows.compute(m, false, {}, std::nullopt, "gamma").size(), 1);
}

#include "meeting/MeetingFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace
{

QJsonObject documentOf(const Meeting& m)
{
    return QJsonDocument::fromJson(*m.encode()).object();
}

// Applies `change` to the first turn of the document.
std::function<void(QJsonObject&)> inFirstTurn(std::function<void(QJsonObject&)> change)
{
    return [change](QJsonObject& o) {
        QJsonArray turns = o[QStringLiteral("turns")].toArray();
        QJsonObject turn = turns[0].toObject();
        change(turn);
        turns[0] = turn;
        o[QStringLiteral("turns")] = turns;
    };
}

std::function<void(QJsonObject&)> inSummary(std::function<void(QJsonObject&)> change)
{
    return [change](QJsonObject& o) {
        QJsonObject summary = o[QStringLiteral("summary")].toObject();
        change(summary);
        o[QStringLiteral("summary")] = summary;
    };
}

std::function<void(QJsonObject&)> set(const char* key, const QJsonValue& value)
{
    return [key, value](QJsonObject& o) { o[QLatin1StringView(key)] = value; };
}

std::function<void(QJsonObject&)> drop(const char* key)
{
    return [key](QJsonObject& o) { o.remove(QLatin1StringView(key)); };
}

} // namespace

TEST(MeetingJson, EveryFieldRoundTripsAndOptionalKeysAreLeftOut)
{
    const Meeting full = sampleMeeting();
    EXPECT_EQ(Meeting::decode(*full.encode()), full);

    Meeting bare = full;
    bare.sourceApp.reset();
    bare.summary.reset();
    bare.audioOffsets.clear();
    bare.engine.clear();
    for (MeetingTurn& t : bare.turns) {
        t.translation.reset();
        t.starred = false;
    }
    const QByteArray data = *bare.encode();
    EXPECT_EQ(Meeting::decode(data), bare);
    EXPECT_FALSE(data.contains("null"));
    const QJsonObject o = QJsonDocument::fromJson(data).object();
    EXPECT_FALSE(o.contains(QStringLiteral("sourceApp")));
    EXPECT_FALSE(o.contains(QStringLiteral("summary")));
    EXPECT_FALSE(o[QStringLiteral("turns")][0].toObject().contains(QStringLiteral("translation")));
    // Empty and false values are still written: the reader requires them.
    EXPECT_EQ(o[QStringLiteral("engine")], QJsonValue(QString()));
    EXPECT_TRUE(o[QStringLiteral("audioOffsets")].isObject());
    EXPECT_EQ(o[QStringLiteral("turns")][0][QStringLiteral("starred")], QJsonValue(false));
    // Pretty-printed, upper-case ids.
    EXPECT_TRUE(data.contains("\n    \"id\": \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\""));
}

TEST(MeetingJson, DatesAreUtcWholeSecondsWithZ)
{
    Meeting m = sampleMeeting();
    m.created = QDateTime(QDate(2026, 3, 5), QTime(9, 14, 7, 850), QTimeZone(7 * 3600));
    const QJsonObject o = documentOf(m);
    EXPECT_EQ(o[QStringLiteral("created")].toString(), QStringLiteral("2026-03-05T02:14:07Z"));
    EXPECT_EQ(Meeting::decode(*m.encode())->created,
        QDateTime(QDate(2026, 3, 5), QTime(2, 14, 7), QTimeZone::utc()));
}

TEST(MeetingJson, OnlyDocumentsOfTheExactFormAreRead)
{
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> change;
        bool readable;
    };
    const Case cases[] = {
        {"unknown key", set("colour", QStringLiteral("red")), true},
        {"null source app", set("sourceApp", QJsonValue::Null), true},
        {"null summary", set("summary", QJsonValue::Null), true},
        {"null translation", inFirstTurn(set("translation", QJsonValue::Null)), true},
        {"offset zone", set("created", QStringLiteral("2026-03-05T11:14:07+02:00")), true},
        {"lower-case id", set("id", QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")), true},
        {"no engine", drop("engine"), false},
        {"no audio offsets", drop("audioOffsets"), false},
        {"no title", drop("title"), false},
        {"no starred", inFirstTurn(drop("starred")), false},
        {"no turn end", inFirstTurn(drop("end")), false},
        {"no summary date", inSummary(drop("created")), false},
        {"duration as text", set("duration", QStringLiteral("12")), false},
        {"duration null", set("duration", QJsonValue::Null), false},
        {"starred as number", inFirstTurn(set("starred", 1)), false},
        {"channel unknown", inFirstTurn(set("channel", QStringLiteral("both"))), false},
        {"speakers not a list", set("speakers", QJsonObject()), false},
        {"fractional color index",
            set("speakers",
                QJsonArray{QJsonObject{{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
                    {"name", "A"}, {"colorIndex", 1.5}}}),
            false},
        {"offset as text", set("audioOffsets", QJsonObject{{"me", "0"}}), false},
        {"key point not text", inSummary(set("keyPoints", QJsonArray{1})), false},
        {"date with fraction", set("created", QStringLiteral("2026-03-05T09:14:07.850Z")), false},
        {"date without zone", set("created", QStringLiteral("2026-03-05T09:14:07")), false},
        {"date only", set("created", QStringLiteral("2026-03-05")), false},
        {"bad id", set("id", QStringLiteral("not-a-uuid")), false},
        {"translation as number", inFirstTurn(set("translation", 3)), false},
    };
    for (const Case& c : cases) {
        QJsonObject o = documentOf(sampleMeeting());
        c.change(o);
        const auto decoded = Meeting::decode(QJsonDocument(o).toJson());
        EXPECT_EQ(decoded.has_value(), c.readable) << c.what;
    }
    EXPECT_FALSE(Meeting::decode("[]"));
    EXPECT_FALSE(Meeting::decode("{\"id\": "));
}

TEST(MeetingJson, StretchesWithoutSoundAreOptionalMergedAndNeverCostTheMeeting)
{
    using enum MeetingChannel;
    const auto gap = [](const char* channel, QJsonValue from, QJsonValue to) {
        return QJsonObject{{"channel", channel}, {"from", from}, {"to", to}};
    };
    struct Case {
        const char* what;
        QJsonValue stored; // undefined: no key at all
        QList<MeetingSoundGap> read;
    };
    const Case cases[] = {
        {"no key", QJsonValue::Undefined, {}},
        {"one stretch", QJsonArray{gap("them", 600, 612.5)}, {{them, 600, 612.5}}},
        {"overlapping and touching ones of a channel merge",
            QJsonArray{
                gap("me", 30, 40), gap("me", 10, 20), gap("me", 15, 30), gap("them", 12, 18)},
            {{me, 10, 40}, {them, 12, 18}}},
        {"malformed entries are left out",
            QJsonArray{gap("both", 1, 2), gap("me", "1", 2), QJsonObject{{"channel", "me"}},
                QStringLiteral("me 1-2"), gap("me", 9, 3), gap("me", 70, 75)},
            {{me, 70, 75}}},
        {"not a list", QJsonObject{{"me", 3}}, {}},
    };
    const Meeting sample = sampleMeeting();
    for (const Case& c : cases) {
        QJsonObject o = documentOf(sample);
        if (!c.stored.isUndefined())
            o[QStringLiteral("soundGaps")] = c.stored;
        const auto decoded = Meeting::decode(QJsonDocument(o).toJson());
        ASSERT_TRUE(decoded) << c.what;
        EXPECT_EQ(decoded->turns, sample.turns) << c.what;
        EXPECT_EQ(decoded->soundGaps, c.read) << c.what;
        const QByteArray again = *decoded->encode();
        EXPECT_EQ(Meeting::decode(again), decoded) << c.what;
        EXPECT_EQ(again.contains("soundGaps"), !c.read.isEmpty()) << c.what;
    }

    // As the recorder adds them, one at a time.
    Meeting m = sampleMeeting();
    m.addSoundGap(me, 100, 110);
    m.addSoundGap(them, 105, 108);
    m.addSoundGap(me, 110, 130);
    m.addSoundGap(me, 50, 60);
    m.addSoundGap(me, 55, 101);
    m.addSoundGap(me, 200, 200);
    m.addSoundGap(them, 300, 250);
    EXPECT_EQ(m.soundGaps, (QList<MeetingSoundGap>{{me, 50, 130}, {them, 105, 108}}));
}

TEST(MeetingJson, NumbersThatAreNotFiniteAreNeverWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::function<void(Meeting&)> changes[] = {
        [&](Meeting& m) { m.duration = nan; },
        [&](Meeting& m) { m.turns[1].start = inf; },
        [&](Meeting& m) { m.turns[2].end = -inf; },
        [&](Meeting& m) { m.audioOffsets[QStringLiteral("them")] = nan; },
        [&](Meeting& m) {
            m.soundGaps.append({MeetingChannel::me, 3, inf});
        },
    };
    for (const auto& change : changes) {
        Meeting m = sampleMeeting();
        change(m);
        EXPECT_FALSE(m.isEncodable());
        EXPECT_FALSE(m.encode());
    }
    EXPECT_TRUE(sampleMeeting().encode());
}

TEST(MeetingText, DurationText)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},
        {59.9, "00:59"},
        {307, "05:07"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {36000, "10:00:00"},
        {43389, "12:03:09"},
        {-5, "00:00"},
        {std::nan(""), "00:00"},
        {-inf, "00:00"},
        {inf, "277777777:46:40"},
        {1e300, "277777777:46:40"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatDuration(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(MeetingText, PreviewSpeakerAndTitle)
{
    Meeting m = sampleMeeting();
    m.turns[0].text.clear();
    EXPECT_EQ(m.previewText(), QStringLiteral("Xin chào"));
    m.turns[1].text = QStringLiteral("  ");
    EXPECT_EQ(m.previewText(), QStringLiteral("  "));
    for (MeetingTurn& t : m.turns)
        t.text.clear();
    EXPECT_EQ(m.previewText(), QString());

    MeetingSpeaker twin = m.speakers[1];
    twin.name = QStringLiteral("Second");
    m.speakers.append(twin);
    EXPECT_EQ(m.speaker(twin.id)->name, QStringLiteral("Lan"));
    EXPECT_FALSE(m.speaker(QUuid::createUuid()));

    const QDateTime when(QDate(2026, 3, 5), QTime(9, 14));
    EXPECT_EQ(defaultMeetingTitle(QStringLiteral("Zoom"), when),
        QStringLiteral("Zoom meeting · 05/03 09:14"));
    EXPECT_EQ(defaultMeetingTitle(QString(), when), QStringLiteral("Meeting 05/03 09:14"));
    EXPECT_EQ(defaultMeetingTitle(std::nullopt, when), QStringLiteral("Meeting 05/03 09:14"));
}

TEST(MeetingText, SpeakerColourOfAnyIndex)
{
    const auto& palette = speakerColors();
    EXPECT_EQ(speakerColor(9), palette[2]);
    EXPECT_EQ(speakerColor(0), QColor::fromRgbF(0.55f, 0.72f, 1.0f));
    EXPECT_EQ(speakerColor(-1), palette[6]);
    EXPECT_EQ(speakerColor(-7), palette[0]);
    EXPECT_EQ(speakerColor(std::numeric_limits<qint64>::min()), palette[6]);
}

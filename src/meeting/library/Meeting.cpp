#include "meeting/library/Meeting.h"

#include "core/JsonFields.h"
#include "core/TextLookup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace
{

// Turn times and lengths beyond this are not meetings; it keeps the casts defined.
constexpr double kLongestSeconds = 1e12;

std::optional<QString> string(const QJsonObject& o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<double> number(const QJsonObject& o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<QStringList> strings(const QJsonObject& o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& element : v.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

// Whole seconds only: a fraction, a missing zone or any looser form is refused, as the
// writer never produces one.
std::optional<QDateTime> date(const QJsonObject& o, QLatin1StringView key)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    const QJsonValue v = o.value(key);
    if (!v.isString() || !form.match(v.toString()).hasMatch())
        return std::nullopt;
    return JsonFields::date(v);
}

QJsonArray toArray(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

QJsonObject speakerToJson(const MeetingSpeaker& s)
{
    return {{QLatin1StringView("id"), JsonFields::uuidText(s.id)},
        {QLatin1StringView("name"), s.name}, {QLatin1StringView("colorIndex"), s.colorIndex}};
}

std::optional<MeetingSpeaker> speakerFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    auto id = JsonFields::uuid(o.value(QLatin1StringView("id")));
    auto name = string(o, QLatin1StringView("name"));
    auto colorIndex = JsonFields::integer(o.value(QLatin1StringView("colorIndex")));
    if (!id || !name || !colorIndex)
        return std::nullopt;
    return MeetingSpeaker{*id, *name, *colorIndex};
}

QJsonObject turnToJson(const MeetingTurn& t)
{
    QJsonObject o{{QLatin1StringView("id"), JsonFields::uuidText(t.id)},
        {QLatin1StringView("speakerID"), JsonFields::uuidText(t.speakerID)},
        {QLatin1StringView("channel"), MeetingChannels::rawValue(t.channel)},
        {QLatin1StringView("start"), t.start}, {QLatin1StringView("end"), t.end},
        {QLatin1StringView("text"), t.text}, {QLatin1StringView("starred"), t.starred}};
    if (t.translation)
        o.insert(QLatin1StringView("translation"), *t.translation);
    return o;
}

std::optional<MeetingTurn> turnFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    auto id = JsonFields::uuid(o.value(QLatin1StringView("id")));
    auto speakerID = JsonFields::uuid(o.value(QLatin1StringView("speakerID")));
    auto channelText = string(o, QLatin1StringView("channel"));
    auto channel = channelText ? MeetingChannels::fromRawValue(*channelText) : std::nullopt;
    auto start = number(o, QLatin1StringView("start"));
    auto end = number(o, QLatin1StringView("end"));
    auto text = string(o, QLatin1StringView("text"));
    auto starred = JsonFields::boolean(o.value(QLatin1StringView("starred")));
    bool ok = true;
    auto translation = JsonFields::optionalString(o, QLatin1StringView("translation"), ok);
    if (!id || !speakerID || !channel || !start || !end || !text || !starred || !ok)
        return std::nullopt;
    return MeetingTurn{*id, *speakerID, *channel, *start, *end, *text, translation, *starred};
}

QJsonObject summaryToJson(const MeetingSummary& s)
{
    return {{QLatin1StringView("overview"), s.overview},
        {QLatin1StringView("keyPoints"), toArray(s.keyPoints)},
        {QLatin1StringView("decisions"), toArray(s.decisions)},
        {QLatin1StringView("actionItems"), toArray(s.actionItems)},
        {QLatin1StringView("created"), JsonFields::dateText(s.created)}};
}

std::optional<MeetingSummary> summaryFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    auto overview = string(o, QLatin1StringView("overview"));
    auto keyPoints = strings(o, QLatin1StringView("keyPoints"));
    auto decisions = strings(o, QLatin1StringView("decisions"));
    auto actionItems = strings(o, QLatin1StringView("actionItems"));
    auto created = date(o, QLatin1StringView("created"));
    if (!overview || !keyPoints || !decisions || !actionItems || !created)
        return std::nullopt;
    return MeetingSummary{*overview, *keyPoints, *decisions, *actionItems, *created};
}

QJsonObject soundGapToJson(const MeetingSoundGap& g)
{
    return {{QLatin1StringView("channel"), MeetingChannels::rawValue(g.channel)},
        {QLatin1StringView("from"), g.from}, {QLatin1StringView("to"), g.to},
        {QLatin1StringView("cause"),
            g.cause == MeetingSoundGap::Cause::soundServer ? QStringLiteral("soundServer")
                                                           : QStringLiteral("disk")}};
}

std::optional<MeetingSoundGap> soundGapFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    auto channelText = string(o, QLatin1StringView("channel"));
    auto channel = channelText ? MeetingChannels::fromRawValue(*channelText) : std::nullopt;
    auto from = number(o, QLatin1StringView("from"));
    auto to = number(o, QLatin1StringView("to"));
    if (!channel || !from || !to)
        return std::nullopt;
    const auto cause = o.value(QLatin1StringView("cause")) == QLatin1StringView("soundServer")
        ? MeetingSoundGap::Cause::soundServer
        : MeetingSoundGap::Cause::disk;
    return MeetingSoundGap{*channel, *from, *to, cause};
}

template <typename T, typename Decode>
std::optional<QList<T>> listFromJson(const QJsonValue& value, Decode decode, int* skipped = nullptr)
{
    if (!value.isArray())
        return std::nullopt;
    QList<T> list;
    for (const QJsonValue& element : value.toArray()) {
        auto decoded = decode(element);
        if (!decoded && skipped) {
            ++*skipped;
            continue;
        }
        if (!decoded)
            return std::nullopt;
        list.append(std::move(*decoded));
    }
    return list;
}

} // namespace

const std::array<MeetingChannel, 2>& MeetingChannels::allCases()
{
    static const std::array<MeetingChannel, 2> all{MeetingChannel::me, MeetingChannel::them};
    return all;
}

QString MeetingChannels::rawValue(MeetingChannel channel)
{
    return channel == MeetingChannel::me ? QStringLiteral("me") : QStringLiteral("them");
}

std::optional<MeetingChannel> MeetingChannels::fromRawValue(const QString& raw)
{
    for (MeetingChannel channel : allCases()) {
        if (rawValue(channel) == raw)
            return channel;
    }
    return std::nullopt;
}

QString Meeting::previewText() const
{
    for (const MeetingTurn& turn : turns) {
        if (!turn.text.isEmpty())
            return turn.text;
    }
    return {};
}

void Meeting::addSoundGap(
    MeetingChannel channel, double from, double to, MeetingSoundGap::Cause cause)
{
    if (!std::isfinite(from) || !std::isfinite(to) || !(to > from))
        return;
    soundGaps.removeIf([&](const MeetingSoundGap& g) {
        if (g.channel != channel || g.from > to || g.to < from)
            return false;
        from = std::min(from, g.from);
        to = std::max(to, g.to);
        return true;
    });
    const auto later = std::find_if(soundGaps.cbegin(), soundGaps.cend(),
        [from](const MeetingSoundGap& g) { return g.from > from; });
    soundGaps.insert(later, MeetingSoundGap{channel, from, to, cause});
}

QList<MeetingSoundGap> Meeting::outages() const
{
    QList<MeetingSoundGap> gaps = soundGaps;
    std::stable_sort(gaps.begin(), gaps.end(),
        [](const MeetingSoundGap& a, const MeetingSoundGap& b) { return a.from < b.from; });
    QList<MeetingSoundGap> merged;
    for (const MeetingSoundGap& gap : std::as_const(gaps)) {
        const auto same = std::find_if(merged.begin(), merged.end(),
            [&](const MeetingSoundGap& m) { return m.cause == gap.cause && gap.from <= m.to; });
        if (same == merged.end())
            merged.append(gap);
        else
            same->to = std::max(same->to, gap.to);
    }
    return merged;
}

std::optional<MeetingSpeaker> Meeting::speaker(const QUuid& speakerId) const
{
    for (const MeetingSpeaker& s : speakers) {
        if (s.id == speakerId)
            return s;
    }
    return std::nullopt;
}

bool Meeting::isEncodable() const
{
    if (!std::isfinite(duration))
        return false;
    for (const MeetingTurn& turn : turns) {
        if (!std::isfinite(turn.start) || !std::isfinite(turn.end))
            return false;
    }
    for (double offset : audioOffsets) {
        if (!std::isfinite(offset))
            return false;
    }
    for (const MeetingSoundGap& gap : soundGaps) {
        if (!std::isfinite(gap.from) || !std::isfinite(gap.to))
            return false;
    }
    return true;
}

std::optional<QByteArray> Meeting::encode() const
{
    // Qt would write a NaN or an infinity as null, and the reader would then refuse the
    // whole document: such a meeting is not written at all.
    if (!isEncodable())
        return std::nullopt;
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

QJsonObject Meeting::toJson() const
{
    QJsonArray speakerArray;
    for (const MeetingSpeaker& s : speakers)
        speakerArray.append(speakerToJson(s));
    QJsonArray turnArray;
    for (const MeetingTurn& t : turns)
        turnArray.append(turnToJson(t));
    QJsonObject offsets;
    for (auto it = audioOffsets.cbegin(); it != audioOffsets.cend(); ++it)
        offsets.insert(it.key(), it.value());

    QJsonObject o{{QLatin1StringView("id"), JsonFields::uuidText(id)},
        {QLatin1StringView("title"), title},
        {QLatin1StringView("created"), JsonFields::dateText(created)},
        {QLatin1StringView("duration"), duration}, {QLatin1StringView("speakers"), speakerArray},
        {QLatin1StringView("turns"), turnArray}, {QLatin1StringView("meLocale"), meLocale},
        {QLatin1StringView("themLocale"), themLocale}, {QLatin1StringView("audioOffsets"), offsets},
        {QLatin1StringView("engine"), engine}};
    if (sourceApp)
        o.insert(QLatin1StringView("sourceApp"), *sourceApp);
    if (summary)
        o.insert(QLatin1StringView("summary"), summaryToJson(*summary));
    // Absent without one, so that a meeting with all its sound reads as it always did.
    if (!soundGaps.isEmpty()) {
        QJsonArray gapArray;
        for (const MeetingSoundGap& g : soundGaps)
            gapArray.append(soundGapToJson(g));
        o.insert(QLatin1StringView("soundGaps"), gapArray);
    }
    return o;
}

std::optional<Meeting> Meeting::fromJson(const QJsonObject& o, int* unreadableTurns)
{
    Meeting m;
    auto id = JsonFields::uuid(o.value(QLatin1StringView("id")));
    auto title = string(o, QLatin1StringView("title"));
    auto created = date(o, QLatin1StringView("created"));
    auto duration = number(o, QLatin1StringView("duration"));
    auto speakers
        = listFromJson<MeetingSpeaker>(o.value(QLatin1StringView("speakers")), speakerFromJson);
    auto turns = listFromJson<MeetingTurn>(
        o.value(QLatin1StringView("turns")), turnFromJson, unreadableTurns);
    auto meLocale = string(o, QLatin1StringView("meLocale"));
    auto themLocale = string(o, QLatin1StringView("themLocale"));
    auto engine = string(o, QLatin1StringView("engine"));
    bool ok = true;
    auto sourceApp = JsonFields::optionalString(o, QLatin1StringView("sourceApp"), ok);
    if (!id || !title || !created || !duration || !speakers || !turns || !meLocale || !themLocale
        || !engine || !ok)
        return std::nullopt;

    const QJsonValue summaryValue = o.value(QLatin1StringView("summary"));
    if (!summaryValue.isUndefined() && !summaryValue.isNull()) {
        auto summary = summaryFromJson(summaryValue);
        if (!summary)
            return std::nullopt;
        m.summary = std::move(*summary);
    }

    const QJsonValue offsetsValue = o.value(QLatin1StringView("audioOffsets"));
    if (!offsetsValue.isObject())
        return std::nullopt;
    const QJsonObject offsets = offsetsValue.toObject();
    for (auto it = offsets.constBegin(); it != offsets.constEnd(); ++it) {
        if (!it.value().isDouble())
            return std::nullopt;
        m.audioOffsets.insert(it.key(), it.value().toDouble());
    }

    m.id = *id;
    m.title = *title;
    m.created = *created;
    m.duration = *duration;
    m.speakers = std::move(*speakers);
    m.turns = std::move(*turns);
    m.meLocale = *meLocale;
    m.themLocale = *themLocale;
    m.sourceApp = sourceApp;
    m.engine = *engine;
    // Only a note about the sound: a stretch that does not read is left out, never the
    // meeting.
    for (const QJsonValue& element : o.value(QLatin1StringView("soundGaps")).toArray()) {
        if (auto gap = soundGapFromJson(element))
            m.addSoundGap(gap->channel, gap->from, gap->to, gap->cause);
    }
    return m;
}

std::optional<Meeting> Meeting::decode(const QByteArray& data, int* unreadableTurns)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object(), unreadableTurns);
}

QString lostSoundText(double from, double to, MeetingSoundGap::Cause cause)
{
    if (cause == MeetingSoundGap::Cause::soundServer)
        return L("Không có âm thanh từ %@ đến %@ — máy chủ âm thanh đã dừng.", formatDuration(from),
            formatDuration(to));
    return L(
        "Không có âm thanh từ %@ đến %@ — ổ đĩa đã đầy.", formatDuration(from), formatDuration(to));
}

QString formatDuration(double seconds)
{
    // A NaN or infinity never comes from the meeting clock, but converting one to an
    // integer is undefined: clamp first.
    if (std::isnan(seconds) || seconds < 0)
        seconds = 0;
    const auto s = static_cast<qint64>(std::floor(std::min(seconds, kLongestSeconds)));
    if (s >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
    return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
}

QString defaultMeetingTitle(const std::optional<QString>& appName, const QDateTime& date)
{
    const QString when = date.toLocalTime().toString(QStringLiteral("dd/MM HH:mm"));
    if (appName && !appName->isEmpty())
        return L("Họp %@ · %@", *appName, when);
    return L("Cuộc họp %@", when);
}

const std::array<QColor, 7>& speakerColors()
{
    static const std::array<QColor, 7> palette{QColor::fromRgbF(0.55f, 0.72f, 1.0f),
        QColor::fromRgbF(1.0f, 0.6f, 0.47f), QColor::fromRgbF(0.38f, 0.84f, 0.76f),
        QColor::fromRgbF(0.72f, 0.6f, 1.0f), QColor::fromRgbF(0.98f, 0.78f, 0.36f),
        QColor::fromRgbF(1.0f, 0.55f, 0.74f), QColor::fromRgbF(0.64f, 0.86f, 0.44f)};
    return palette;
}

QColor speakerColor(qint64 colorIndex)
{
    // A file edited by hand may hold a negative index; % alone would then index before
    // the palette.
    return speakerColors()[static_cast<size_t>(((colorIndex % 7) + 7) % 7)];
}

#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <array>
#include <optional>

// The two audio channels of a meeting. The raw text names the channel's audio files
// ("me.caf", "them.m4a") and its key in Meeting::audioOffsets.
enum class MeetingChannel { me, them };

namespace MeetingChannels
{
// me, them: every walk over the channels goes in this order.
const std::array<MeetingChannel, 2>& allCases();
QString rawValue(MeetingChannel channel);
std::optional<MeetingChannel> fromRawValue(const QString& raw);
} // namespace MeetingChannels

// One person who speaks in a meeting; turns refer to it by id.
struct MeetingSpeaker {
    QUuid id = QUuid::createUuid();
    QString name;
    // Into speakerColors; read through speakerColor(), which also copes with a negative
    // index from a hand-edited file.
    qint64 colorIndex = 0;

    bool operator==(const MeetingSpeaker&) const = default;
};

// One stretch of speech by one speaker on one channel. Times are seconds on the meeting
// clock since the recording began, pauses left out.
struct MeetingTurn {
    QUuid id = QUuid::createUuid();
    QUuid speakerID;
    MeetingChannel channel = MeetingChannel::me;
    double start = 0;
    double end = 0;
    QString text;
    std::optional<QString> translation;
    bool starred = false;

    bool operator==(const MeetingTurn&) const = default;
};

// The minutes of a meeting, once written.
struct MeetingSummary {
    QString overview;
    QStringList keyPoints;
    QStringList decisions;
    QStringList actionItems;
    QDateTime created = QDateTime::currentDateTimeUtc();

    bool operator==(const MeetingSummary&) const = default;
};

// A stretch of the meeting clock, in seconds, whose sound one channel could not keep: the
// disk stayed full for longer than the sound held in memory could cover, or the sound
// server was gone.
struct MeetingSoundGap {
    // Kept as "cause" ("disk", "soundServer"); a stretch without one is the disk's.
    enum class Cause { disk, soundServer };
    MeetingChannel channel = MeetingChannel::me;
    double from = 0;
    double to = 0;
    Cause cause = Cause::disk;

    bool operator==(const MeetingSoundGap&) const = default;
};

// A recorded meeting, kept as meeting.json in its own folder.
struct Meeting {
    QUuid id = QUuid::createUuid();
    QString title;
    QDateTime created = QDateTime::currentDateTimeUtc();
    double duration = 0;
    QList<MeetingSpeaker> speakers;
    QList<MeetingTurn> turns;
    QString meLocale;
    QString themLocale;
    // The name of the meeting application listened to alone; absent for all system audio.
    std::optional<QString> sourceApp;
    std::optional<MeetingSummary> summary;
    // Where each channel's audio file starts on the meeting clock; a missing channel
    // starts at 0.
    QMap<QString, double> audioOffsets;
    // The transcribers that ran, one description per channel, sorted and joined by " · ".
    QString engine;
    // Where a channel has no sound, in order of time per channel; stretches of one channel
    // never touch or overlap. Written only when there is one.
    QList<MeetingSoundGap> soundGaps;

    bool operator==(const Meeting&) const = default;

    // Adds a stretch without sound, merged with the channel's stretches it touches or
    // overlaps; an empty or reversed one is ignored.
    // The merged stretch takes the newest cause.
    void addSoundGap(MeetingChannel channel, double from, double to,
        MeetingSoundGap::Cause cause = MeetingSoundGap::Cause::disk);

    // The meeting's outages: its stretches without sound, the channels' overlapping ones
    // of one cause taken together (both channels of one outage come back at their own
    // moments), in order of time.
    QList<MeetingSoundGap> outages() const;

    // The first turn text that is not empty, as it is (blanks count), for lists.
    QString previewText() const;
    // The first speaker with that id.
    std::optional<MeetingSpeaker> speaker(const QUuid& id) const;

    // Every number of the meeting is finite: JSON cannot hold the others.
    bool isEncodable() const;
    // The pretty-printed document; nothing when a number is not finite.
    std::optional<QByteArray> encode() const;
    QJsonObject toJson() const;
    // Nothing when a required key is missing, a value has the wrong type, a date is not a
    // whole-second internet date-time or a channel is unknown. Unknown keys are ignored, and
    // so is a stretch without sound that does not read.
    // With `unreadableTurns`, turns that do not decode are left out and counted instead of
    // rejecting the whole meeting.
    static std::optional<Meeting> fromJson(
        const QJsonObject& object, int* unreadableTurns = nullptr);
    static std::optional<Meeting> decode(const QByteArray& data, int* unreadableTurns = nullptr);
};

// What a meeting says about a stretch of it that has no sound, times as formatDuration.
QString lostSoundText(
    double from, double to, MeetingSoundGap::Cause cause = MeetingSoundGap::Cause::disk);

// "05:07" below an hour, "1:00:00" from one hour on; negative and NaN read as 0.
QString formatDuration(double seconds);

// "Zoom meeting · 05/03 09:14", or "Meeting 05/03 09:14" without an application name,
// with the date in the local time zone.
QString defaultMeetingTitle(const std::optional<QString>& appName, const QDateTime& date);

// The seven colours speakers are told apart by.
const std::array<QColor, 7>& speakerColors();
// The palette entry for any index, negative ones included.
QColor speakerColor(qint64 colorIndex);

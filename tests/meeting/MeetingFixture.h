#pragma once

#include "clipboard/QtPrinters.h"
#include "meeting/library/Meeting.h"

#include <QTimeZone>

// A small meeting with every optional field filled: two speakers, three turns (one
// starred, one with a translation), minutes and both audio offsets.
inline Meeting sampleMeeting()
{
    Meeting m;
    m.id = QUuid(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    m.title = QStringLiteral("Weekly sync");
    m.created = QDateTime(QDate(2026, 3, 5), QTime(9, 14, 7), QTimeZone::utc());
    m.duration = 125.5;
    const MeetingSpeaker me{QUuid::createUuid(), QStringLiteral("Me"), 0};
    const MeetingSpeaker them{QUuid::createUuid(), QStringLiteral("Lan"), 1};
    m.speakers = {me, them};
    m.turns = {
        MeetingTurn{QUuid::createUuid(), me.id, MeetingChannel::me, 0.25, 3.5,
            QStringLiteral("Hello everyone"), std::nullopt, false},
        MeetingTurn{QUuid::createUuid(), them.id, MeetingChannel::them, 4.0, 9.125,
            QStringLiteral("Xin chào"), QStringLiteral("Hello"), true},
        MeetingTurn{QUuid::createUuid(), me.id, MeetingChannel::me, 10.0, 12.0,
            QStringLiteral("Let's start"), std::nullopt, false},
    };
    m.meLocale = QStringLiteral("en-US");
    m.themLocale = QStringLiteral("vi-VN");
    m.sourceApp = QStringLiteral("Zoom");
    m.summary = MeetingSummary{QStringLiteral("A short sync."), {QStringLiteral("Budget")},
        {QStringLiteral("Ship Friday")}, {QStringLiteral("Lan writes notes")},
        QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0), QTimeZone::utc())};
    m.audioOffsets = {{QStringLiteral("me"), 0.0}, {QStringLiteral("them"), 0.042}};
    m.engine = QStringLiteral("pocketsphinx · pocketsphinx");
    return m;
}

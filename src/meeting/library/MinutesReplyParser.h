#pragma once

#include "meeting/library/Meeting.h"

#include <QDateTime>
#include <QString>

// Reads a model's reply in the requested layout (OVERVIEW:, KEY POINTS:, DECISIONS:,
// ACTION ITEMS: with bullet lists) into minutes. Forgiving: any letter case, bold markers,
// "-", "•" or "*" bullets; placeholder items such as "- none" are dropped; a reply in no
// layout at all becomes the overview. Never fails.
MeetingSummary parseMinutes(
    const QString& reply, const QDateTime& created = QDateTime::currentDateTimeUtc());

// Whether the reply has at least one of the layout's headers.
bool followsMinutesLayout(const QString& reply);

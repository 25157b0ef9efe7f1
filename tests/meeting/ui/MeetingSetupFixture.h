#pragma once

#include "meeting/FailingCaptures.h"
#include "meeting/FakeWallClock.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// What a meeting setup view is built on: settings in a temporary folder, a recorder whose
// sound sources fail to start, and a store that holds the meetings.
class MeetingSetupFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        prefs = std::make_unique<MeetingPrefs>(
            std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat),
            QStringLiteral("en-US"), [] { return QStringList(); });
        recorder = std::make_unique<MeetingRecorder>(
            *prefs, std::make_shared<MeetingClock>(wall), [](const Meeting&) {},
            failingSources(dir.path()));
        store = std::make_unique<MeetingStore>(dir.filePath("meetings"));
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeWallClock> wall = std::make_shared<FakeWallClock>();
    std::unique_ptr<MeetingPrefs> prefs;
    std::unique_ptr<MeetingRecorder> recorder;
    std::unique_ptr<MeetingStore> store;
};

#pragma once

#include "capture/CaptureItem.h"
#include "capture/RecordingState.h"
#include "core/Shortcuts.h"
#include "support/fake/FakeMainQueue.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// What the capture bar and the capture tab are built with: hot keys of their own, a
// recorder state the test drives, a clock it advances, and actions that only note, in
// order, what they were asked to do.
class CaptureViewsFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("shortcuts.conf")), QSettings::IniFormat};
    Shortcuts shortcuts{settings};
    RecordingState recording;
    FakeMainQueue queue;
    QStringList calls;

    CaptureActions actions()
    {
        CaptureActions a;
        a.captureArea
            = [this](QuickAction mode) { calls.append(QStringLiteral("area %1").arg(int(mode))); };
        a.captureFullScreen = [this] { calls.append(QStringLiteral("full")); };
        a.captureText = [this] { calls.append(QStringLiteral("text")); };
        a.toggleRecording = [this](bool area) {
            calls.append(area ? QStringLiteral("record area") : QStringLiteral("record screen"));
        };
        a.stopRecording = [this] { calls.append(QStringLiteral("stop")); };
        a.openImageOrVideo = [this] { calls.append(QStringLiteral("open")); };
        return a;
    }
};

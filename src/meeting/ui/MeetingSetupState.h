#pragma once

#include "core/BackgroundJob.h"
#include "meeting/library/MeetingApp.h"
#include "meeting/recorder/SpeechEngine.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

// Whether a source of sound can be recorded, as far as the last check knows.
enum class SourceStatus {
    // Not checked yet; a start finds out and reports what is missing.
    unknown,
    available,
    missing,
};

// What the setup screen asks the system. Each check may be slow (the sound server
// answers, /proc is read), so they run through `background` and only their results come
// back to the screen.
struct MeetingSetupChecks {
    // The ids of the meeting applications that run now, in MeetingApp::all()'s order.
    std::function<QStringList()> runningMeetingApps;
    // Whether the sound server runs and has an input to record the microphone from.
    std::function<bool()> sourceExists;
    // Whether the sound server runs and its default output has a monitor to record the
    // computer's sound from.
    std::function<bool()> monitorExists;
    // The engine that would transcribe a language.
    std::function<SpeechEngineKind(const QString& locale)> engine;
    // Runs a check away from the GUI thread.
    Offload background;
};

// The setup screen's view of the system, refreshed while it is shown.
struct MeetingSetupState {
    SourceStatus mic = SourceStatus::unknown;
    SourceStatus system = SourceStatus::unknown;
    QList<MeetingApp> running;
    // Nothing until the engine check of that person's language has answered.
    std::optional<SpeechEngineKind> meKind;
    std::optional<SpeechEngineKind> themKind;
};

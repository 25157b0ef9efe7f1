#pragma once

#include <functional>

class DebugInterpreter;
class MeetingRecorder;
class QObject;
class QString;

// The "meeting" debug command: "demo" shows the sample meeting as if recorded, "state"
// logs the recorder's live state, "bench=<file>|<locale>" transcribes the file with every
// speech engine configuration for the locale into the debug log.
void addMeetingCommands(DebugInterpreter& commands, QObject* owner, MeetingRecorder& recorder,
    std::function<bool()> notchShowsMeeting);

// The state line: phase, turns, levels, unfinished text, problems, status, engines and
// whether the notch shows the meeting.
QString meetingStateLine(const MeetingRecorder& recorder, bool notchShowsMeeting);

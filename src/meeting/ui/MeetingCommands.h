#pragma once

#include <functional>

class DebugInterpreter;
class MeetingPrefs;
class MeetingRecorder;
class MeetingStore;
class MeetingUI;
struct MeetingSummary;
class QObject;
class QString;

// The shell's ways into a meeting, for the hot key, the tray menu and the debug commands.
// Each returns at once; the recorder reports how it went through its phase.
struct MeetingEntry {
    MeetingRecorder& recorder;
    MeetingPrefs& prefs;
    // The meeting window, which shows the meeting as it starts and stops; without one the
    // recorder is driven directly.
    MeetingUI* window = nullptr;

    // Keeps or re-chooses the meeting application whose sound is recorded, then starts.
    void startMeeting() const;
    // Whatever the phase: the recorder's stop decides.
    void stopMeeting() const;
    // Starts when idle; in every other phase (a start under way included) stops.
    void toggleMeeting() const;
};

// The "meeting" debug command. Its argument: "start", "stop", "demo" (the sample meeting
// as if recorded), "review" / "reviewsummary" (the newest meeting's review on its
// transcript / minutes tab), "summary" (minutes of the newest meeting),
// "bench=<file>|<locale>" (every speech engine configuration over the file, into the debug
// log), "state" (the recorder's live state, into the debug log); anything else opens the
// meeting setup.
void addMeetingCommands(DebugInterpreter& commands, QObject* owner, MeetingEntry entry,
    MeetingStore& store, std::function<bool()> notchShowsMeeting);

// The state line: phase, turns, levels, unfinished text, problems, status, engines and
// whether the notch shows the meeting.
QString meetingStateLine(const MeetingRecorder& recorder, bool notchShowsMeeting);

// The line that reports written minutes: "summary ok: " with the overview, then the key
// points, decisions and action items, every one of them.
QString meetingSummaryLine(const MeetingSummary& summary);

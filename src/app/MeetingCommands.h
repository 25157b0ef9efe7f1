#pragma once

class DebugInterpreter;
class QObject;

// The "meeting" debug command: "bench=<file>|<locale>" transcribes the file with every
// speech engine configuration for the locale into the debug log.
void addMeetingCommands(DebugInterpreter& commands, QObject* owner);

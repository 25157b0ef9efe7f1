#include "app/MeetingCommands.h"

#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"
#include "meeting/recorder/SpeechBench.h"

void addMeetingCommands(DebugInterpreter& commands, QObject* owner)
{
    commands.add(QStringLiteral("meeting"), [owner](const QString& argument) {
        if (!argument.startsWith(QLatin1String("bench=")))
            return;
        // Without a path there is nothing to transcribe.
        const auto request = SpeechBench::parseRequest(argument.mid(6));
        if (request)
            SpeechBench::run(
                request->path, request->locale, owner, [](const QString& line) { debugLog(line); });
    });
}

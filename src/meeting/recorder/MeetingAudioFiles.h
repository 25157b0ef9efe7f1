#pragma once

#include "meeting/library/Meeting.h"

#include <QString>
#include <optional>

class MeetingStore;

// The channel audio files of a meeting folder: "me.caf" / "them.caf" while recording (16-bit
// mono, 24 kHz), "me.m4a" / "them.m4a" (AAC, 48 kbit/s) once finalised.
namespace MeetingAudioFiles
{

// The channel's audio file in the folder, the ".caf" before the ".m4a"; nothing when the
// channel was not recorded.
std::optional<QString> audioPath(MeetingChannel channel, const QString& folder);

// Encodes a sound file as AAC into `target`. Nothing on success, else the reason.
std::optional<QString> transcodeToAAC(const QString& source, const QString& target);

// Converts every channel's ".caf" in the folder to ".m4a". The ".caf" is removed only once
// the new file decodes to the length of the recording; every failure leaves it for the
// next try. Slow file and codec work: never on the GUI thread, never for a folder whose
// meeting is still recording.
void finalize(const QString& folder);

// The length in seconds of the longest channel audio in the folder (".m4a" or ".caf"),
// 0 when there is none. Reads files: never on the GUI thread.
double recordedLength(const QString& folder);

// Converts the channel audio that recordings cut short (a crash, a kill) left in the
// loaded library's folders, each folder in the background; a meeting that had not saved
// how long it was gets its audio's length. Call on the GUI thread once the library has
// loaded; it touches no file there.
void recoverLeftOvers(MeetingStore& store);

} // namespace MeetingAudioFiles

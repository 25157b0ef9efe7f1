#pragma once

#include "meeting/library/Meeting.h"

#include <QString>
#include <optional>

// Both channels of a meeting mixed on the meeting's time line into one AAC file, each
// starting at its offset in Meeting::audioOffsets. Slow codec work: run it off the GUI
// thread.
namespace MeetingAudioMix
{

// The mix, written as "<meeting id>-mix.m4a" in `workFolder` (a private folder) and
// replacing an earlier mix of the same meeting. A channel without a readable file is left
// out; nothing when no channel could be read or encoding failed.
std::optional<QString> mix(
    const Meeting& meeting, const QString& meetingFolder, const QString& workFolder);

// Mixes and copies the mix to `destination`. What is there is replaced only once a mix
// exists. False when no file was written.
bool exportTo(const Meeting& meeting, const QString& meetingFolder, const QString& workFolder,
    const QString& destination);

} // namespace MeetingAudioMix

#pragma once

#include "meeting/library/Meeting.h"

#include <QString>
#include <cstdint>

// What the meeting window exports a meeting as.
enum class MeetingExportFormat : uint8_t { md, txt, srt, m4a };

namespace MeetingFileExport
{

// "md", "txt", "srt", "m4a".
QString fileExtension(MeetingExportFormat format);
// The name offered in the save dialog: the title, safe as a file name, and the extension.
QString proposedFileName(const Meeting& meeting, MeetingExportFormat format);
// Writes the Markdown minutes (with translations), the plain transcript or the subtitles
// as UTF-8, replacing the file at once and whole. False when it could not be written or
// for the audio format, which the recorder's mix writes.
bool writeText(const Meeting& meeting, MeetingExportFormat format, const QString& path);

} // namespace MeetingFileExport

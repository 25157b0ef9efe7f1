#pragma once

#include "video/ClickEvent.h"

#include <QString>
#include <vector>

namespace vx
{

// Where the click log of a recording lives: the folder "clicks" of the program's data
// folder, under the video's file name without its extension, a dash and a digest of the
// video's full path, then ".json". The digest keeps two videos of one name in different
// folders from sharing (and spoiling) one log.
QString clickLogPath(const QString& videoPath, const QString& dataFolder);

// Writes `clicks` compactly to `path`, creating its folder; false when it cannot be
// written.
bool writeClickLog(const QString& path, const std::vector<ClickEvent>& clicks);

// The clicks of a log: a JSON array of {"t", "x", "y"} numbers. A missing or unreadable
// file, or one in which any entry is not of that shape, gives no clicks.
std::vector<ClickEvent> readClickLog(const QString& path);

} // namespace vx

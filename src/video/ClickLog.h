#pragma once

#include "video/ClickEvent.h"

#include <QString>
#include <vector>

namespace vx
{

// Where the click log of a recording lives: the folder "clicks" of the program's data
// folder, under the video's file name with ".json" in place of its extension. Only the
// file name counts, so videos of one name in different folders share a log.
QString clickLogPath(const QString& videoPath, const QString& dataFolder);

// The clicks of a log: a JSON array of {"t", "x", "y"} numbers. A missing or unreadable
// file, or one in which any entry is not of that shape, gives no clicks.
std::vector<ClickEvent> readClickLog(const QString& path);

} // namespace vx

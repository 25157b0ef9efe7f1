#pragma once

#include "video/ClickEvent.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Where the click log of a recording lives: the folder "clicks" of the program's data
// folder, under the video's file name without its extension, a dash and a digest of the
// video's full path, then ".json". The digest keeps two videos of one name in different
// folders from sharing (and spoiling) one log.
QString clickLogPath(const QString& videoPath, const QString& dataFolder);

// Writes `clicks` compactly to `path`, creating its folder, with the length of the movie
// they were logged in (in seconds): {"duration": seconds, "clicks": [...]}. False when it
// cannot be written.
bool writeClickLog(const QString& path, const std::vector<ClickEvent>& clicks, double duration);
// writeClickLog() on a pool thread, for the GUI thread, which never waits on the disk:
// `done` then gets whether it was written, on the GUI thread, while `receiver` lives.
// The log is written even when nobody is left to hear of it.
void writeClickLogLater(QObject* receiver, const QString& path, std::vector<ClickEvent> clicks,
    double duration, std::function<void(bool written)> done);

// A click log as read: its clicks, and the movie's length when the log gives one.
struct ClickLogFile {
    std::vector<ClickEvent> clicks;
    std::optional<double> duration;
    // The file is there but is no click log (damaged, or of another shape).
    bool unreadable = false;
};
// The clicks of a log: {"duration", "clicks"}, or a bare JSON array of clicks, each a
// {"t", "x", "y"} object of numbers. A missing file gives no clicks; so does one that
// cannot be read or in which any entry is not of that shape, which is marked unreadable.
ClickLogFile readClickLog(const QString& path);

// The clicks of the video at `videoPath`, `duration` seconds long: those of its own log,
// or else, for a video moved since it was recorded, those of the one log under its file
// name whose movie was as long (to within a quarter of a second). Several such logs, or
// none, give no clicks: a log is never lent to another video of the same name.
// `unreadable`, when given, is told whether the video's own log is there but unreadable.
std::vector<ClickEvent> findClickLog(const QString& videoPath, const QString& dataFolder,
    double duration, bool* unreadable = nullptr);

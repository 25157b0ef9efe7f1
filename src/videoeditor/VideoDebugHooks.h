#pragma once

#include "video/VideoSaving.h"

#include <QString>
#include <functional>

class DebugInterpreter;

class VideoDoc;
class VideoEditorWindowController;

// What the debug command file can do to the most recent video editor: trim and save,
// select a segment, save at a quality, build the demonstration edit and add a zoom. Each
// reports what happened as a line of the debug log; a malformed argument does nothing
// and logs nothing. Saving runs on the editor's own saving and is reported when it ends.
namespace VideoDebugHooks
{

using Save = std::function<void(VideoSaving::Saved done)>;

// "start,end[,mute]": trims (end first, so a start past the old end is not cut short by
// it), mutes when a third part is given, saves.
void trim(VideoDoc& doc, const Save& save, const QString& argument);
// A kind's raw name: selects the first segment of that kind, or none.
void select(VideoDoc& doc, const QString& argument);
// "original", "small" or anything else for balanced: saves at that quality.
void save(VideoDoc& doc, const Save& save, const QString& argument);
// "[start][,music path][,format]": replaces the edit by a zoom, a blur, a title, a speed
// and a cut spread over the video, with the backdrop on; saves only when a format is
// given after the start.
void demo(VideoDoc& doc, const Save& save, const QString& argument);
// "time,scale,x,y[,…]": adds a zoom there; with exactly four numbers it is deselected
// and the playhead moves just past its start.
void zoom(VideoDoc& doc, const QString& argument);

// The command "video", opening an editor on a movie file, and "videotrim", "videosel",
// "videosave", "videodemo", "videozoom" and "videohold" (see VideoExport::holdAt), each
// acting on the most recently opened editor that is still open; without one they do
// nothing.
void addCommands(DebugInterpreter& commands, VideoEditorWindowController& editors);

// A double as the log writes it: shortest exact form, always with a fractional part.
QString number(double value);

} // namespace VideoDebugHooks

#pragma once

// FFmpeg writes its messages (an encoder's statistics, a muxer's warnings) to standard
// error unless told otherwise: they go to the program's own log instead, the warnings and
// errors among them, the chatter not at all.
namespace FFmpegLog
{

// Once per process; later calls do nothing. Opens libavutil if it is not open yet, so it
// is called where FFmpeg is about to be used anyway.
void routeToProgramLog();

} // namespace FFmpegLog

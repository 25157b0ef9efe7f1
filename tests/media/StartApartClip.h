#pragma once

#include <QProcess>
#include <QString>

namespace test
{

enum class LateStream { picture, sound, soundAfterAHole };

// Writes a 3 s H.264 + AAC MP4 of 160×120 at 30 frames a second, black but for one white
// picture at 1.0 s, silent but for a 1 kHz beep from 1.0 s to 1.1 s, whose picture or sound
// stream starts 0.2 s after the other, or whose sound has no blocks from 0.3 s to 0.6 s,
// as screen recordings can be. Both happen at 1.0 s on the file's timeline. False when
// ffmpeg could not write it.
inline bool writeStartApartClip(const QString& path, LateStream late)
{
    const QString flash = "[0:v]drawbox=c=white:t=fill:enable='between(t,0.999,1.02)'";
    const QString graph = late == LateStream::picture ? flash + ",trim=start=0.2[v];[1:a]anull[a]"
        : late == LateStream::sound
        ? flash + "[v];[1:a]atrim=start=0.2[a]"
        : flash + "[v];[1:a]asetnsamples=1024,aselect='not(between(t,0.3,0.6))'[a]";
    QProcess make;
    make.start("ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "color=black:s=160x120:r=30:d=3", "-f", "lavfi",
            "-i", "aevalsrc='if(between(t,1,1.1),0.8*sin(2*PI*1000*t),0)':s=48000:d=3",
            "-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-fps_mode", "passthrough",
            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", path});
    return make.waitForFinished(60000) && make.exitCode() == 0;
}

} // namespace test

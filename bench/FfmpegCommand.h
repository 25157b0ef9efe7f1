#pragma once

// What the media benchmarks share: the ffmpeg command, quiet and overwriting, and one
// temporary folder per run for the clips and the files both sides write.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

inline bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-v", "error", "-nostdin", "-y"} << args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline QTemporaryDir& benchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

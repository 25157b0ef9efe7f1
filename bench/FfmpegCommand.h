#pragma once

// What the media benchmarks share: the ffmpeg command they compare against, quiet,
// overwriting and never asking questions, and one temporary folder per run for the clips
// and the files both sides write.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

inline QTemporaryDir& benchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

inline bool ffmpeg(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        fprintf(stderr, "ffmpeg failed: %s\n", process.readAllStandardError().constData());
        return false;
    }
    return true;
}

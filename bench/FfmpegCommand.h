#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

// The benchmarks' scratch folder, one for the run, and the ffmpeg command they compare
// against, quiet and never asking questions.
inline QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

inline bool ffmpeg(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + args);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        fprintf(stderr, "ffmpeg failed: %s\n", process.readAllStandardError().constData());
        return false;
    }
    return true;
}

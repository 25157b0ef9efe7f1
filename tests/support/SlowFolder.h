// A folder on a slow disk, mounted for a test by tests/x11/fixtures/slow-folder.cpp (whose
// path the test's target defines as VX_SLOW_FOLDER): what is written into it reaches the
// folder underneath at a limited rate.
#pragma once

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SlowFolder
{
public:
    // `how`: "cached" (a disk of the machine's own, flushed from its page cache),
    // "through" (a network folder without a cache) or "failing" (cached, every write on
    // its way to the disk fails).
    SlowFolder(int bytesPerSecond, const char* how)
    {
        if (!QFile::exists("/dev/fuse") || !QDir().mkpath(at()) || !QDir().mkpath(underneath()))
            return;
        daemon_.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon_.start(VX_SLOW_FOLDER,
            {underneath(), at(), QString::number(bytesPerSecond), QString::fromLatin1(how)});
        mounted_ = daemon_.waitForStarted() && waitUntil([&] { return isMounted(); }, kSlowMs);
    }
    ~SlowFolder()
    {
        // The daemon's end aborts whatever still waits on the folder.
        daemon_.kill();
        daemon_.waitForFinished();
        QProcess::execute("fusermount3", {"-u", "-z", at()});
    }
    SlowFolder(const SlowFolder&) = delete;
    SlowFolder& operator=(const SlowFolder&) = delete;

    bool mounted() const { return mounted_; }
    QString at() const { return dir_.filePath("slow"); }
    // Where what reached the disk lies.
    QString underneath() const { return dir_.filePath("disk"); }

private:
    bool isMounted() const
    {
        QFile mounts("/proc/self/mounts");
        return mounts.open(QIODevice::ReadOnly)
            && mounts.readAll().contains(' ' + QFile::encodeName(at()) + ' ');
    }

    QTemporaryDir dir_;
    QProcess daemon_;
    bool mounted_ = false;
};

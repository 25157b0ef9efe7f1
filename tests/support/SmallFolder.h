// A small file system over a folder of the program's data, to fill and free at will.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QString>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// Mounts a file system of `kilobytes` over `folder`, seen by this test and the programs it
// starts alone: a private mount namespace of this thread, which the program started from it
// inherits. Needs root; says why it could not otherwise.
inline std::optional<QString> mountSmallFolderOfKilobytes(const QString& folder, int kilobytes)
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting a small file system needs root");
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("no private mount namespace: ")
            + QString::fromLocal8Bit(strerror(errno));
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts cannot be made private: ")
            + QString::fromLocal8Bit(strerror(errno));
    if (!QDir().mkpath(folder))
        return QStringLiteral("no folder ") + folder;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData())
        != 0)
        return QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(strerror(errno));
    return std::nullopt;
}

inline std::optional<QString> mountSmallFolder(const QString& folder, int megabytes)
{
    return mountSmallFolderOfKilobytes(folder, megabytes * 1024);
}

inline void unmountSmallFolder(const QString& folder)
{
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

// Fills the file system of `path` with one file until it takes no more.
inline bool fill(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(64 * 1024, 'x');
    while (f.write(block) == block.size() && f.flush()) { }
    f.close();
    return QStorageInfo(QFileInfo(path).path()).bytesAvailable() < 64 * 1024;
}

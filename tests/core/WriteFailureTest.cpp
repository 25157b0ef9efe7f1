#include "core/WriteFailure.h"

#include "core/AtomicFile.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

// What a failed write says, by the system's error number, as a save of a whole file meets
// it: a full disk and a used-up quota are told as a full disk, a file past the largest the
// disk takes as too large, never as a file that could not be written. The phrases are the
// ones the user reads (the tests run in English).
TEST(WriteFailure, EachErrorNumberIsToldByItsReason)
{
    struct Case {
        int error;
        const char* said;
    };
    const Case cases[] = {{ENOSPC, "the disk is full"}, {EDQUOT, "the disk is full"},
        {EFBIG, "the file is too large for this disk"},
        {EACCES, "no permission to write in this folder"},
        {EPERM, "no permission to write in this folder"},
        {EROFS, "no permission to write in this folder"}, {EIO, "the file couldn't be written"},
        {ENOENT, "the file couldn't be written"}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.json"));
    for (const Case& c : cases) {
        EXPECT_EQ(writeFailureText(c.error), QString::fromUtf8(c.said)) << c.error;
        // The same reason through a whole save whose last step fails with it.
        AtomicFile::setFault([&](const QString&) { return c.error; });
        const auto noFaults = qScopeGuard([] { AtomicFile::setFault({}); });
        QString why;
        EXPECT_FALSE(AtomicFile::write(path, QByteArray("[]"), AtomicFile::Access::Private, &why));
        EXPECT_EQ(why, QString::fromUtf8(c.said)) << c.error;
    }
}

// A write refused part way with room left on the disk (here a size limit, as a FAT32 disk
// sets one at 4 GiB): the error number of the write itself tells, not what the disk has left.
TEST(WriteFailure, AWriteRefusedWithRoomOnTheDiskIsToldByItsOwnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.json"));
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString why;
    const bool written
        = AtomicFile::write(path, QByteArray(256 * 1024, 'x'), AtomicFile::Access::Private, &why);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(why, QStringLiteral("the file is too large for this disk"));
    EXPECT_FALSE(QFile::exists(path));
}

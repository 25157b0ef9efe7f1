#include "core/WriteFailure.h"

#include "core/AtomicFile.h"
#include "core/TextLookup.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

// What a failed write says, by the system's error number, as a save of a whole file meets
// it: a full disk and a used-up quota are told as a full disk, never as a file that could
// not be written.
TEST(WriteFailure, EachErrorNumberIsToldByItsReason)
{
    const QString full = L("ổ đĩa đã đầy");
    const QString denied = L("không có quyền ghi vào thư mục này");
    const QString other = L("không ghi được tệp");
    struct Case {
        int error;
        QString said;
    };
    const Case cases[] = {{ENOSPC, full}, {EDQUOT, full}, {EFBIG, full}, {EACCES, denied},
        {EPERM, denied}, {EROFS, denied}, {EIO, other}, {ENOENT, other}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.json"));
    for (const Case& c : cases) {
        EXPECT_EQ(writeFailureText(c.error), c.said) << c.error;
        // The same reason through a whole save whose last step fails with it.
        AtomicFile::setFault([&](const QString&) { return c.error; });
        const auto noFaults = qScopeGuard([] { AtomicFile::setFault({}); });
        QString why;
        EXPECT_FALSE(AtomicFile::write(path, QByteArray("[]"), AtomicFile::Access::Private, &why));
        EXPECT_EQ(why, c.said) << c.error;
    }
}

// A write refused part way with room left on the disk (a quota, a size limit): the error
// number of the write itself tells, not what the disk has left.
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
    EXPECT_EQ(why, L("ổ đĩa đã đầy"));
    EXPECT_FALSE(QFile::exists(path));
}

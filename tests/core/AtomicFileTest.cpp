#include "core/AtomicFile.h"

#include "core/WriteFailure.h"
#include "support/SlowFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// What this program's sync_file_range() answers while it is set: a system without the call
// (ENOSYS), one whose file systems refuse it, or a disk that fails it. 0: the system's own.
std::atomic<int> rangedFlushError{0};
} // namespace

// Stands in for the C library's, for the whole test program: the writer is linked in.
extern "C" int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags)
{
    if (const int error = rangedFlushError.load()) {
        errno = error;
        return -1;
    }
    using Call = int (*)(int, off64_t, off64_t, unsigned int);
    static const auto system = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "sync_file_range"));
    return system(fd, offset, count, flags);
}

namespace
{

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

mode_t modeOf(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Dates a file back to 1970, before any boot: a clock stepped back, or a file server's
// clock behind this machine's.
void dateBack(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime::fromSecsSinceEpoch(86400), QFileDevice::FileModificationTime));
}

// A part file another writer has under way: it holds the file open and locked, as a
// write of another program does.
struct HeldPart {
    explicit HeldPart(const QString& path)
    {
        put(path, "another writer's half");
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldPart()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    bool locked = false;
};

QStringList hiddenParts(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
}

// Sets the umask for one test and puts the old one back.
struct Umask {
    explicit Umask(mode_t mask)
        : old(::umask(mask))
    {
    }
    ~Umask() { ::umask(old); }
    mode_t old;
};

// What one writer saw of its many private writes of one name.
struct Tally {
    int failed = 0;
    // Destinations found readable by others just after a commit.
    int loose = 0;
    QString firstError;
};

constexpr int kWritesEach = 500;

Tally writeMany(const QString& path, const QByteArray& tag)
{
    Tally tally;
    for (int i = 0; i < kWritesEach; ++i) {
        QString error;
        if (!AtomicFile::write(
                path, tag + QByteArray::number(i), AtomicFile::Access::Private, &error)) {
            if (tally.failed++ == 0)
                tally.firstError = error;
            continue;
        }
        // This commit's file, or the other writer's newer one: private either way.
        if (modeOf(path) != 0600)
            ++tally.loose;
    }
    return tally;
}

std::string describe(const Tally& tally)
{
    return QStringLiteral("%1 of %2 writes failed (first: %3), %4 left readable by others")
        .arg(tally.failed)
        .arg(kWritesEach)
        .arg(tally.firstError)
        .arg(tally.loose)
        .toStdString();
}

} // namespace

// Where a write can stop: the destination holds the old bytes or the new ones, never
// anything else, and whatever a stopped write left is gone after the next write.
TEST(AtomicFile, AStoppedWriteLeavesTheOldFileAndItsPartIsClearedByTheNextWrite)
{
    enum class Stop { beforeCommit, encoderFailed, afterCommit };
    struct Case {
        const char* name;
        Stop stop;
        QByteArray expected;
    };
    const Case cases[] = {
        {"killed before the rename", Stop::beforeCommit, "old"},
        {"encoder gave up", Stop::encoderFailed, "old"},
        {"committed", Stop::afterCommit, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clips.json"));
        put(path, "old");
        if (c.stop == Stop::beforeCommit) {
            // A run killed between writing and renaming (of an older version, or one that
            // opened its part by name) leaves its part file, held by nobody any more: the
            // next write removes it however recent it is.
            put(dir.filePath(QStringLiteral(".clips.json.ABCDEF.part")), "new half");
        } else if (c.stop == Stop::encoderFailed) {
            EXPECT_FALSE(AtomicFile::write(path, [](QIODevice& out) {
                out.write("new half");
                return false;
            }));
        } else {
            EXPECT_TRUE(AtomicFile::write(path, QByteArray("new")));
        }
        EXPECT_EQ(contentOf(path), c.expected);
        EXPECT_EQ(hiddenParts(dir.path()).size(), c.stop == Stop::beforeCommit ? 1 : 0);

        ASSERT_TRUE(AtomicFile::write(path, QByteArray("next")));
        EXPECT_EQ(contentOf(path), "next");
        EXPECT_TRUE(hiddenParts(dir.path()).isEmpty())
            << hiddenParts(dir.path()).join(u' ').toStdString();
    }
}

TEST(AtomicFile, ALinkAtTheDestinationIsReplacedNotWrittenThrough)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere.txt"));
    put(target, "someone else's");
    QFile::setPermissions(target,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadOther);
    const QString path = dir.filePath(QStringLiteral("clips.json"));
    ASSERT_TRUE(QFile::link(target, path));

    ASSERT_TRUE(AtomicFile::write(path, QByteArray("[]")));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contentOf(path), "[]");
    EXPECT_EQ(contentOf(target), "someone else's");
    EXPECT_EQ(modeOf(target), 0644u);
}

TEST(AtomicFile, ModesAreNeverLooserThanAskedOrThanTheFileReplaced)
{
    struct Case {
        const char* name;
        AtomicFile::Access access;
        mode_t umask;
        int existing; // -1: no file before
        mode_t expected;
    };
    const Case cases[] = {
        {"private, open umask", AtomicFile::Access::Private, 0, -1, 0600},
        {"private over a loose file", AtomicFile::Access::Private, 022, 0644, 0600},
        {"visible new file", AtomicFile::Access::Visible, 022, -1, 0644},
        {"visible, strict umask", AtomicFile::Access::Visible, 077, -1, 0600},
        {"visible over a private file", AtomicFile::Access::Visible, 022, 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.mp4"));
        if (c.existing >= 0) {
            put(path, "old");
            ::chmod(QFile::encodeName(path).constData(), mode_t(c.existing));
        }
        Umask mask(c.umask);
        AtomicFile file(path, c.access);
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(modeOf(file.path()), 0600u);
        put(file.path(), "new");
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(modeOf(path), c.expected);
    }
}

// A sweep removes the parts no living writer holds, whatever their dates say: a live
// part dated before the machine started stays and its write commits; a killed run's part
// goes at once, with no note of that run needed.
TEST(AtomicFile, ASweepRemovesOnlyPartsNoLivingWriterHolds)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("clip.mp4"));
    AtomicFile first(movie);
    ASSERT_TRUE(first.ok());
    dateBack(first.path());
    const HeldPart elsewhere(dir.filePath(QStringLiteral(".clip.mp4.R4T5Y6.part")));
    ASSERT_TRUE(elsewhere.locked);
    dateBack(dir.filePath(QStringLiteral(".clip.mp4.R4T5Y6.part")));
    put(dir.filePath(QStringLiteral(".clip.mp4.Q1W2E3.part")), "killed export");
    put(dir.filePath(QStringLiteral(".other.mp4.Q1W2E3.part")), "killed export");
    put(dir.filePath(QStringLiteral(".notes")), "not ours");

    // A new write of the same name sweeps beside its destination only.
    AtomicFile second(movie);
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(QFile::exists(first.path()));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".clip.mp4.R4T5Y6.part"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".clip.mp4.Q1W2E3.part"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".other.mp4.Q1W2E3.part"))));

    // The start-up sweep of a whole folder.
    AtomicFile::removeLeftoversIn(dir.path());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".other.mp4.Q1W2E3.part"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".clip.mp4.R4T5Y6.part"))));
    EXPECT_TRUE(QFile::exists(second.path()));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".notes"))));

    // The live part dated back commits after both sweeps.
    put(first.path(), "first");
    ASSERT_TRUE(first.commit()) << strerror(errno);
    EXPECT_EQ(contentOf(movie), "first");
}

// A whole-file write names nothing until it commits, so a kill at any point before leaves
// nothing behind.
TEST(AtomicFile, AWholeFileWriteHasNoNameUntilItCommits)
{
    QTemporaryDir dir;
    const int probe = ::open(QFile::encodeName(dir.path()).constData(), O_TMPFILE | O_RDWR, 0600);
    if (probe < 0)
        GTEST_SKIP() << "this file system makes no files without a name";
    ::close(probe);
    const QString path = dir.filePath(QStringLiteral("clips.json"));
    QStringList seenWhileWriting;
    ASSERT_TRUE(AtomicFile::write(path, [&](QIODevice& out) {
        seenWhileWriting = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        return out.write("[]") == 2;
    }));
    EXPECT_TRUE(seenWhileWriting.isEmpty()) << seenWhileWriting.join(u' ').toStdString();
    EXPECT_EQ(contentOf(path), "[]");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_TRUE(hiddenParts(dir.path()).isEmpty());
}

// The other program of the two-writer test, run by it: writes its share to the name given.
TEST(AtomicFileChild, WritesItsShareOfOneName)
{
    if (qEnvironmentVariableIsEmpty("VX_WRITE_TO"))
        GTEST_SKIP() << "only as the two-writer test's child";
    Umask mask(022);
    printf("ready\n");
    fflush(stdout);
    // Both writers start together.
    getchar();
    const Tally tally = writeMany(qEnvironmentVariable("VX_WRITE_TO"), "child ");
    EXPECT_TRUE(tally.failed == 0 && tally.loose == 0) << describe(tally);
}

// Two writers of one name at once, as two threads of the program or as two programs: every
// write commits, the later commit wins, neither removes the part file of a write the other
// has under way, and every file committed is the user's alone, under a loose umask too.
TEST(AtomicFile, TwoWritersOfOneNameKeepEachOthersPartsAndThePrivateMode)
{
    enum class Other { thread, program };
    struct Case {
        const char* name;
        Other other;
    };
    const Case cases[] = {
        {"two threads", Other::thread},
        {"two programs", Other::program},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clips.json"));
        Umask mask(022);
        // A write this side holds open, its bytes not yet written, through all the other's.
        AtomicFile held(path);
        ASSERT_TRUE(held.ok());

        Tally other;
        std::thread thread;
        QProcess child;
        if (c.other == Other::thread) {
            thread = std::thread([&] { other = writeMany(path, "thread "); });
        } else {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VX_WRITE_TO"), path);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AtomicFileChild.*")});
            ASSERT_TRUE(child.waitForStarted());
            QByteArray said;
            while (!said.contains("ready\n")) {
                ASSERT_TRUE(child.waitForReadyRead(30000)) << said.constData();
                said += child.readAll();
            }
            child.write("go\n");
            ASSERT_TRUE(child.waitForBytesWritten(30000));
        }
        const Tally mine = writeMany(path, "main ");
        if (c.other == Other::thread) {
            thread.join();
        } else {
            ASSERT_TRUE(child.waitForFinished(120000));
            EXPECT_EQ(child.exitCode(), 0) << child.readAll().constData();
        }
        EXPECT_TRUE(mine.failed == 0 && mine.loose == 0) << describe(mine);
        EXPECT_TRUE(other.failed == 0 && other.loose == 0) << describe(other);

        ASSERT_TRUE(QFile::exists(held.path())) << "the held write's part was removed";
        put(held.path(), "held");
        ASSERT_TRUE(held.commit());
        EXPECT_EQ(contentOf(path), "held");
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_TRUE(hiddenParts(dir.path()).isEmpty())
            << hiddenParts(dir.path()).join(u' ').toStdString();
    }
}

// A disk that fails the writes of a flush: the save fails with the disk's own error, however
// the flush is done (a flush that takes the error up must tell it itself), and nothing takes
// the destination's name.
TEST(AtomicFile, AFlushTheDiskFailsIsToldWithItsErrorAndNamesNothing)
{
    SlowFolder folder(64 << 20, "failing");
    if (!folder.mounted())
        GTEST_SKIP() << "no FUSE here (/dev/fuse)";
    const QString path = folder.at() + "/picture.png";
    QString error;
    EXPECT_FALSE(
        AtomicFile::write(path, QByteArray(3 << 20, 'p'), AtomicFile::Access::Visible, &error));
    EXPECT_EQ(error, writeFailureText(EIO));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(hiddenParts(folder.at()), QStringList());
}

// A system where the file cannot be flushed in ranges leaves the flush to fsync(), and the
// save goes through whole; a disk that fails the ranged flush still fails the save with its
// own error.
TEST(AtomicFile, ASystemWithoutRangedFlushingStillSaves)
{
    struct Case {
        const char* name;
        int error;
        bool saved;
    };
    const Case cases[] = {
        {"no such call (a sandbox, an emulator)", ENOSYS, true},
        {"not supported by the file system", EOPNOTSUPP, true},
        {"not for this kind of file", EINVAL, true},
        {"the disk failed", EIO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clips.json"));
        put(path, "old");
        const QByteArray data(3 << 20, 'c');
        QString error;
        rangedFlushError = c.error;
        const bool saved = AtomicFile::write(path, data, AtomicFile::Access::Private, &error);
        rangedFlushError = 0;
        EXPECT_EQ(saved, c.saved) << error.toStdString();
        const QByteArray found = contentOf(path);
        EXPECT_TRUE(found == (c.saved ? data : QByteArray("old")))
            << found.size() << " bytes: " << found.left(8).constData();
        if (!c.saved) {
            EXPECT_EQ(error, writeFailureText(c.error));
        }
        EXPECT_TRUE(hiddenParts(dir.path()).isEmpty())
            << hiddenParts(dir.path()).join(u' ').toStdString();
    }
}

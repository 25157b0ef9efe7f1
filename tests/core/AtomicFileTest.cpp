#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
            // A run killed between writing and renaming leaves its part file.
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

TEST(AtomicFile, ACleanUpLeavesPartsOfWritesUnderWay)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("clip.mp4"));
    AtomicFile first(movie);
    ASSERT_TRUE(first.ok());
    put(dir.filePath(QStringLiteral(".clip.mp4.Q1W2E3.part")), "killed export");
    put(dir.filePath(QStringLiteral(".other.mp4.Q1W2E3.part")), "killed export");
    put(dir.filePath(QStringLiteral(".notes")), "not ours");

    AtomicFile second(movie);
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(QFile::exists(first.path()));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".clip.mp4.Q1W2E3.part"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".other.mp4.Q1W2E3.part"))));

    AtomicFile::removeLeftoversIn(dir.path());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".other.mp4.Q1W2E3.part"))));
    EXPECT_TRUE(QFile::exists(first.path()));
    EXPECT_TRUE(QFile::exists(second.path()));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".notes"))));
}

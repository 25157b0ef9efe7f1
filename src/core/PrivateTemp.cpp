#include "core/PrivateTemp.h"

#include "core/DebugLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr QFileDevice::Permissions kOwnerOnly
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool makePrivate(const QString& path)
{
    return QDir().mkpath(path) && QFile::setPermissions(path, kOwnerOnly);
}

const QString kRunPrefix = QStringLiteral("run-");
const QString kPartsFolder = QStringLiteral("parts");
const QString kLockSuffix = QStringLiteral(".lock");

// A lock on a file (0600) that the kernel lets go of when its holder ends, however it ends
// and whatever pid namespace it ran in.
class RunLock
{
public:
    // Takes the lock at `path`, making the file when `make`; nothing when a live run holds
    // it, or when there is no such file to take.
    static std::unique_ptr<RunLock> take(const QString& path, bool make)
    {
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(),
            O_RDWR | O_CLOEXEC | O_NOFOLLOW | (make ? O_CREAT | O_EXCL : 0), 0600);
        if (fd < 0)
            return nullptr;
        auto lock = std::unique_ptr<RunLock>(new RunLock(fd, name));
        // Taken, and still the file of that name: a clean-up that removed it in between
        // took a file nobody else can find.
        struct stat named {
        };
        struct stat held {
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::lstat(name.constData(), &named) != 0
            || ::fstat(fd, &held) != 0 || named.st_ino != held.st_ino
            || named.st_dev != held.st_dev)
            return nullptr;
        return lock;
    }
    ~RunLock() { ::close(fd_); }
    // Removes the file while the lock is held, then lets go.
    void remove() { ::unlink(name_.constData()); }

private:
    RunLock(int fd, QByteArray name)
        : fd_(fd)
        , name_(std::move(name))
    {
    }
    int fd_;
    QByteArray name_;
};

// This run's folder and the lock that tells other runs it is in use.
// At a clean exit both go; after a kill the next start removes them.
struct Run {
    std::unique_ptr<RunLock> lock;
    QString folder;
    ~Run()
    {
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        if (lock)
            lock->remove();
    }
};

// Where a run notes the part file `part`: one small file named by a hash of its path.
QString noteOf(const QString& runFolder, const QString& part)
{
    return runFolder + u'/' + kPartsFolder + u'/'
        + QString::fromLatin1(
            QCryptographicHash::hash(QFile::encodeName(part), QCryptographicHash::Sha1).toHex());
}

// The part files a dead run was writing when it ended; returns how many were removed.
int removeRecordedParts(const QString& runFolder)
{
    int removed = 0;
    const QDir notes(runFolder + u'/' + kPartsFolder);
    for (const QString& name : notes.entryList(QDir::Files | QDir::Hidden)) {
        QFile note(notes.filePath(name));
        if (!note.open(QIODevice::ReadOnly))
            continue;
        const QString part = QFile::decodeName(note.read(4096));
        const QFileInfo info(part);
        // Only what has the form of our part files, and never through a link.
        if (!info.isAbsolute() || !PrivateTemp::isPartName(info.fileName()) || info.isSymLink()
            || !info.isFile())
            continue;
        if (QFile::remove(part)) {
            ++removed;
            debugLog(QStringLiteral("removed %1, left half written by an earlier run").arg(part));
        }
    }
    return removed;
}

} // namespace

bool PrivateTemp::isPartName(const QString& fileName)
{
    static const QRegularExpression part(QStringLiteral(R"(^\.(.+)\.[^./]{6}\.part$)"));
    return part.match(fileName).hasMatch();
}

void PrivateTemp::recordPart(const QString& part)
{
    const QString run = folder();
    if (run.isEmpty())
        return;
    const QString note = noteOf(run, part);
    QDir().mkpath(QFileInfo(note).path());
    QFile out(note);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(QFile::encodeName(part));
}

void PrivateTemp::forgetPart(const QString& part)
{
    const QString run = folder();
    if (!run.isEmpty())
        QFile::remove(noteOf(run, part));
}

QString PrivateTemp::baseFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    base = base.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/Velmoratix/tmp")
                          : base + QStringLiteral("/Velmoratix");
    makePrivate(base);
    return base;
}

QString PrivateTemp::folder()
{
    static QMutex mutex;
    static Run run;
    QMutexLocker locked(&mutex);
    if (!run.folder.isEmpty() && QDir(run.folder).exists())
        return run.folder;
    const QString base = baseFolder();
    // The lock is taken before the folder exists, so a clean-up never sees the folder
    // of a live run unlocked.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString path
            = base + u'/' + kRunPrefix + QUuid::createUuid().toString(QUuid::Id128).left(8);
        auto lock = RunLock::take(path + kLockSuffix, true);
        if (!lock || QFileInfo::exists(path))
            continue;
        if (!QDir().mkdir(path) || !QFile::setPermissions(path, kOwnerOnly)) {
            QDir(path).removeRecursively();
            return {};
        }
        run.lock = std::move(lock);
        run.folder = path;
        return run.folder;
    }
    return {};
}

QString PrivateTemp::templatePath(const QString& nameTemplate)
{
    const QString here = folder();
    return here.isEmpty() ? QString() : here + u'/' + nameTemplate;
}

int PrivateTemp::removeLeftovers(const QString& base)
{
    int removed = 0;
    const QDir dir(base);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.endsWith(kLockSuffix))
            continue;
        if (entry.isDir() && !entry.isSymLink() && name.startsWith(kRunPrefix)) {
            const QString lockPath = entry.filePath() + kLockSuffix;
            const auto lock = RunLock::take(lockPath, false);
            // Held by a live run: its files are in use. A run's folder without its lock
            // was left by a run that ended while removing it.
            if (!lock && QFileInfo::exists(lockPath))
                continue;
            removed += removeRecordedParts(entry.filePath());
            QDir(entry.filePath()).removeRecursively();
            if (lock)
                lock->remove();
        } else if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.filePath()).removeRecursively();
        } else {
            QFile::remove(entry.filePath());
        }
        ++removed;
    }
    // Locks whose folder is gone and that no live run holds.
    for (const QFileInfo& entry :
        dir.entryInfoList({u'*' + kLockSuffix}, QDir::Files | QDir::Hidden)) {
        const QString folderPath = entry.filePath().chopped(kLockSuffix.size());
        if (QFileInfo::exists(folderPath))
            continue;
        if (const auto lock = RunLock::take(entry.filePath(), false);
            lock && !QFileInfo::exists(folderPath))
            lock->remove();
    }
    if (removed > 0)
        debugLog(QStringLiteral("removed %1 temporary files left by an earlier run").arg(removed));
    return removed;
}

#include "core/AtomicFile.h"

#include "core/KeptWork.h"
#include "core/PrivateTemp.h"
#include "core/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace
{

// Part files of writes under way in this process, which a clean-up must leave alone.
QMutex liveMutex;
QSet<QString>& liveParts()
{
    static QSet<QString> parts;
    return parts;
}

QString partPrefix(const QString& fileName)
{
    return u'.' + fileName + u'.';
}

bool isPartOf(const QString& entry, const QString& fileName)
{
    const QString prefix = partPrefix(fileName);
    // ".<name>." + six characters + ".part"
    return entry.size() == prefix.size() + 11 && entry.startsWith(prefix)
        && entry.endsWith(QLatin1String(".part"));
}

void forget(const QString& temporary)
{
    PrivateTemp::forgetPart(temporary);
    QMutexLocker lock(&liveMutex);
    liveParts().remove(temporary);
}

// Holds the part open in `fd` for its writer: a sweep removes only parts it can lock, and
// the kernel lets go of the lock when the writer's process ends, however it ends.
bool holdPart(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Whether the name `path` still leads to the file open in `fd`.
bool stillNamed(const QString& path, int fd)
{
    struct stat named {
    };
    struct stat held {
    };
    return ::lstat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(fd, &held) == 0
        && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Makes a new file of the user alone under a fresh hidden name beside `destination` and
// returns it open for writing and locked. The name is noted as this run's before the file
// exists; it is created with its mode in the same call, so it is never readable by others;
// and a sweep that took it in the moment before it was locked is noticed, and a new name
// drawn.
std::pair<QString, int> makeTemporary(const QString& destination)
{
    const QFileInfo info(destination);
    const QString folder = info.path().isEmpty() ? QStringLiteral(".") : info.path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(6);
        const QString path
            = folder + u'/' + partPrefix(info.fileName()) + tag + QStringLiteral(".part");
        {
            QMutexLocker lock(&liveMutex);
            // Another write of this run drew the same name.
            if (liveParts().contains(path))
                continue;
            liveParts().insert(path);
        }
        PrivateTemp::recordPart(path);
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const int error = errno;
        if (fd >= 0) {
            if (holdPart(fd) && stillNamed(path, fd))
                return {path, fd};
            ::close(fd);
            forget(path);
            continue;
        }
        forget(path);
        errno = error;
        if (error != EEXIST)
            break;
    }
    return {QString(), -1};
}

// A file without a name in `folder`, of the user alone and locked, which commit() links in;
// -1 where the file system cannot make one.
int makeUnnamed(const QString& folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (!holdPart(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The value after `key` on its line of a /proc file.
std::optional<QByteArray> procValue(const QString& path, const QByteArray& key)
{
    QFile file(path);
    // /proc files have no size: read to the end rather than asking atEnd().
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    }
    return std::nullopt;
}

QMutex faultMutex;
AtomicFile::Fault& fault()
{
    static AtomicFile::Fault injected;
    return injected;
}

int injectedFault(const QString& destination)
{
    QMutexLocker lock(&faultMutex);
    return fault() ? fault()(destination) : 0;
}

// The process's umask, read without changing it (umask() would set it for a moment, for
// every thread).
mode_t currentUmask()
{
    bool ok = false;
    const uint mask
        = procValue(QStringLiteral("/proc/self/status"), "Umask:").value_or("").toUInt(&ok, 8);
    return ok ? mode_t(mask) : mode_t(077);
}

// Flushes the file's bytes to its disk a piece at a time, the pieces started a few ahead
// of the wait for each so that the disk always has work at hand: a quit takes a save whose
// flush shows no progress for a while for stalled, and one fsync() of a large file on a slow
// disk would show none until its end. Each piece started or finished counts as a step: a
// start waits while the disk's queue is full, as long as a piece before it takes. False,
// with errno set, when the disk reported an error: the wait takes that error up, so the
// fsync() after it would not tell it again. A file that cannot be flushed in ranges is left
// to fsync() whole: one the call does not apply to (a pipe, some file systems), and one on a
// system without the call (a sandbox that filters it, an emulator).
bool flushInPieces(int fd)
{
    constexpr off_t kPiece = 1024 * 1024;
    constexpr off_t kAhead = 8 * kPiece;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    const auto flush = [fd, &st](off_t from, unsigned int how) {
        if (from >= st.st_size)
            return true;
        for (;;) {
            if (::sync_file_range(fd, from, kPiece, how) == 0) {
                KeptWork::stepDone();
                return true;
            }
            if (errno != EINTR)
                return errno == EINVAL || errno == ESPIPE || errno == ENOSYS || errno == EOPNOTSUPP;
        }
    };
    for (off_t from = 0; from < kAhead; from += kPiece) {
        if (!flush(from, SYNC_FILE_RANGE_WRITE))
            return false;
    }
    for (off_t from = 0; from < st.st_size; from += kPiece) {
        if (!flush(from + kAhead, SYNC_FILE_RANGE_WRITE)
            || !flush(from,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER))
            return false;
    }
    return true;
}

void syncFolder(const QString& folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The part file as the encoder's output: writes go out in blocks, and the error number of
// a write that failed is kept, so that a full disk is told as one whatever the disk's free
// space says by the time it is asked (a quota, or room freed meanwhile).
class PartOutput : public QIODevice
{
public:
    // Writes to a copy of `handle`, which stays open for its owner.
    explicit PartOutput(int handle)
        : fd_(::fcntl(handle, F_DUPFD_CLOEXEC, 0))
    {
        if (fd_ < 0)
            error_ = errno;
        else
            open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~PartOutput() override { finish(); }

    // Writes what is held back, flushes it and closes the file; false when any write
    // failed. Flushed before the close: on some file systems (NFS, FUSE with a cache) the
    // close itself waits until all of it has reached the disk.
    bool finish()
    {
        if (fd_ >= 0) {
            drain();
            if (error_ == 0 && !flushInPieces(fd_))
                error_ = errno;
            if (::close(fd_) != 0 && error_ == 0)
                error_ = errno;
            fd_ = -1;
            QIODevice::close();
        }
        return error_ == 0;
    }
    int error() const { return error_; }
    // Written front to back: pos() counts what was written (the encoders keep offsets by
    // it), and a writer that would seek elsewhere finds it cannot.
    bool seek(qint64 to) override { return to == pos() && QIODevice::seek(to); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (error_ != 0)
            return -1;
        held_.append(data, size);
        if (held_.size() >= kBlock)
            drain();
        return error_ == 0 ? size : -1;
    }

private:
    static constexpr qsizetype kBlock = 64 * 1024;
    // A folder that writes through (a network folder without a cache) returns a call once it
    // has taken all of it: at this size, a link as slow as 30 KB/s still shows progress
    // within a quit's stall period.
    static constexpr qsizetype kMostPerWrite = 256 * 1024;

    void drain()
    {
        qsizetype done = 0;
        while (error_ == 0 && done < held_.size()) {
            // A block at a time: a quit measures a save by the bytes its writes have taken,
            // which one call for a whole picture would report only at its end.
            const size_t size = size_t(std::min<qsizetype>(held_.size() - done, kMostPerWrite));
            const ssize_t n = ::write(fd_, held_.constData() + done, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                error_ = n < 0 ? errno : EIO;
            else
                done += n;
        }
        held_.clear();
    }

    int fd_ = -1;
    int error_ = 0;
    QByteArray held_;
};

} // namespace

AtomicFile::AtomicFile(const QString& destination, Access access)
    : AtomicFile(destination, access, Naming::named)
{
}

AtomicFile::AtomicFile(const QString& destination, Access access, Naming naming)
    : destination_(destination)
    , access_(access)
{
    removeLeftovers(destination);
    if (naming == Naming::unnamedWherePossible) {
        const QString folder = QFileInfo(destination).path();
        handle_ = makeUnnamed(folder.isEmpty() ? QStringLiteral(".") : folder);
        if (handle_ >= 0)
            return;
    }
    std::tie(temporary_, handle_) = makeTemporary(destination);
}

AtomicFile::~AtomicFile()
{
    if (handle_ < 0)
        return;
    if (!temporary_.isEmpty() && !committed_)
        QFile::remove(temporary_);
    // Closing lets go of the lock, so the name goes first.
    ::close(handle_);
    if (!temporary_.isEmpty())
        forget(temporary_);
}

bool AtomicFile::linkIn()
{
    const QFileInfo info(destination_);
    const QString folder = info.path().isEmpty() ? QStringLiteral(".") : info.path();
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = folder + u'/' + partPrefix(info.fileName())
            + QUuid::createUuid().toString(QUuid::Id128).left(6) + QStringLiteral(".part");
        {
            QMutexLocker lock(&liveMutex);
            if (liveParts().contains(path))
                continue;
            liveParts().insert(path);
        }
        // The file is locked through this handle already, so no sweep takes it once named.
        const QByteArray name = QFile::encodeName(path);
        int linked
            = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT)
            linked = ::linkat(handle_, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
        const int error = errno;
        if (linked == 0) {
            temporary_ = path;
            return true;
        }
        {
            QMutexLocker lock(&liveMutex);
            liveParts().remove(path);
        }
        errno = error;
        if (error != EEXIST)
            return false;
    }
    return false;
}

bool AtomicFile::commit()
{
    if (handle_ < 0 || committed_)
        return false;
    if (const int error = injectedFault(destination_)) {
        errno = error;
        return false;
    }
    const QByteArray to = QFile::encodeName(destination_);
    if (access_ == Access::Visible) {
        mode_t mode = 0666 & ~currentUmask();
        // lstat: a link at the destination says nothing about what the file may be.
        struct stat old {
        };
        if (::lstat(to.constData(), &old) == 0 && S_ISREG(old.st_mode))
            mode &= old.st_mode;
        ::fchmod(handle_, mode & 0777);
    }
    // The bytes of whoever wrote them, through this handle or by the name.
    if (!flushInPieces(handle_) || ::fsync(handle_) != 0)
        return false;
    // A file without a name gets one beside the destination just before it replaces it.
    const bool unnamed = temporary_.isEmpty();
    if (unnamed && !linkIn())
        return false;
    const QByteArray from = QFile::encodeName(temporary_);
    // rename() replaces whatever has the name, a link included, without following it.
    if (::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        if (unnamed) {
            // The name was this commit's alone: the file goes back to having none.
            ::unlink(from.constData());
            forget(temporary_);
            temporary_.clear();
        }
        errno = error;
        return false;
    }
    committed_ = true;
    syncFolder(QFileInfo(destination_).path());
    return true;
}

bool AtomicFile::write(
    const QString& destination, const Encoder& encode, Access access, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    AtomicFile file(destination, access, Naming::unnamedWherePossible);
    if (!file.ok())
        return fail(writeFailureText(errno));
    // Through the handle the file was made with: reopened by name, a file removed
    // meanwhile would come back with the umask's mode.
    PartOutput out(file.handle_);
    if (!out.isOpen())
        return fail(writeFailureText(out.error()));
    const bool encoded = encode(out);
    if (!out.finish())
        return fail(writeFailureText(out.error()));
    if (!encoded)
        return fail(QFileInfo(destination).fileName());
    if (!file.commit())
        return fail(writeFailureText(errno));
    return true;
}

bool AtomicFile::write(
    const QString& destination, const QByteArray& data, Access access, QString* error)
{
    return write(
        destination, [&data](QIODevice& out) { return out.write(data) == data.size(); }, access,
        error);
}

void AtomicFile::setFault(Fault injected)
{
    QMutexLocker lock(&faultMutex);
    fault() = std::move(injected);
}

void AtomicFile::removeLeftovers(const QString& destination)
{
    const QFileInfo info(destination);
    const QDir folder(info.path());
    const QStringList entries = folder.entryList(
        {partPrefix(info.fileName()) + QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (isPartOf(entry, info.fileName()))
            removeIfLeftOver(folder.filePath(entry));
    }
}

void AtomicFile::removeLeftoversIn(const QString& folder)
{
    const QDir dir(folder);
    const QStringList entries
        = dir.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (PrivateTemp::isPartName(entry))
            removeIfLeftOver(dir.filePath(entry));
    }
}

void AtomicFile::removeIfLeftOver(const QString& part)
{
    {
        QMutexLocker lock(&liveMutex);
        if (liveParts().contains(part))
            return;
    }
    // A writer holds its part locked for as long as it lives: a part this sweep can lock
    // has none, whatever its age or whoever made it.
    const QByteArray name = QFile::encodeName(part);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && stillNamed(part, fd))
        ::unlink(name.constData());
    ::close(fd);
}

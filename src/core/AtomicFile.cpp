#include "core/AtomicFile.h"

#include "core/PrivateTemp.h"
#include "core/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <optional>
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

// Makes a new file of the user alone under a fresh hidden name beside `destination` and
// returns it open for writing. The name is noted as this run's before the file exists,
// so no clean-up, of this program or of another run, ever finds the file unclaimed; and
// it is created with its mode in the same call, so it is never readable by others.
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
            QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const int error = errno;
        if (fd >= 0)
            return {path, fd};
        forget(path);
        errno = error;
        if (error != EEXIST)
            break;
    }
    return {QString(), -1};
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

// When this machine last started; no writer that began before then is still writing.
std::optional<time_t> bootTime()
{
    static const std::optional<time_t> boot = []() -> std::optional<time_t> {
        bool ok = false;
        const qlonglong seconds
            = procValue(QStringLiteral("/proc/stat"), "btime ").value_or("").toLongLong(&ok);
        return ok ? std::optional<time_t>(time_t(seconds)) : std::nullopt;
    }();
    return boot;
}

// Whether the part file at `path` was left by a writer that is gone for certain: one that
// last wrote it before the machine started. Parts of runs that ended since are the
// start-up clean-up's, which knows them from the runs' notes; any other part may be a
// write still under way in another thread or program, and stays.
bool isLeftOverFromBeforeBoot(const QString& path)
{
    const std::optional<time_t> boot = bootTime();
    struct stat st {
    };
    return boot && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
        && st.st_mtime < *boot;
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

    // Writes what is held back and closes the file; false when any write failed.
    bool finish()
    {
        if (fd_ >= 0) {
            drain();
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

    void drain()
    {
        qsizetype done = 0;
        while (error_ == 0 && done < held_.size()) {
            const ssize_t n = ::write(fd_, held_.constData() + done, size_t(held_.size() - done));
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
    : destination_(destination)
    , access_(access)
{
    removeLeftovers(destination);
    std::tie(temporary_, handle_) = makeTemporary(destination);
}

AtomicFile::~AtomicFile()
{
    if (temporary_.isEmpty())
        return;
    ::close(handle_);
    if (!committed_)
        QFile::remove(temporary_);
    forget(temporary_);
}

bool AtomicFile::commit()
{
    if (temporary_.isEmpty() || committed_)
        return false;
    if (const int error = injectedFault(destination_)) {
        errno = error;
        return false;
    }
    const QByteArray from = QFile::encodeName(temporary_);
    const QByteArray to = QFile::encodeName(destination_);
    if (access_ == Access::Visible) {
        mode_t mode = 0666 & ~currentUmask();
        // lstat: a link at the destination says nothing about what the file may be.
        struct stat old {
        };
        if (::lstat(to.constData(), &old) == 0 && S_ISREG(old.st_mode))
            mode &= old.st_mode;
        ::chmod(from.constData(), mode & 0777);
    }
    // The bytes of whoever wrote them, through this handle or by the name.
    if (::fsync(handle_) != 0)
        return false;
    // rename() replaces whatever has the name, a link included, without following it.
    if (::rename(from.constData(), to.constData()) != 0)
        return false;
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
    AtomicFile file(destination, access);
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
    if (isLeftOverFromBeforeBoot(part))
        QFile::remove(part);
}

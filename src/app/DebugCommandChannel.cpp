#include "app/DebugCommandChannel.h"

#include "core/AppSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QSettings>
#include <QStringDecoder>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// How soon a claimed file whose writer still holds it open is looked at again.
constexpr int kDrainRetryMs = 300;

bool ownedPrivately(const struct stat& st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Nobody else may be able to drop a file of their own in place of ours.
bool folderOnlyUserWrites(const QByteArray& folder)
{
    struct stat st;
    return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Hidden, in the same folder so the rename stays atomic, and distinct per process.
QByteArray claimedPathFor(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : path.left(slash + 1);
    return folder + '.' + path.mid(slash + 1) + '.' + QByteArray::number(::getpid()) + ".claimed";
}

// Whether some process still has the file open for writing: a read lease is refused
// exactly then. Where leases are unsupported, the file counts as finished.
bool stillBeingWritten(int fd)
{
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

QByteArray readFrom(int fd, qint64 offset)
{
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset + data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return data;
        data.append(buffer, n);
    }
}

} // namespace

DebugCommandChannel::DebugCommandChannel(AppSettings& settings, QObject* parent)
    : QObject(parent)
    , settings_(settings)
{
}

void DebugCommandChannel::start()
{
    if (watcher_)
        return;
    const QVariant value = settings_.database().value("debugCommandFile");
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return;
    path_ = value.toString();
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &DebugCommandChannel::changed);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &DebugCommandChannel::changed);
    drainTimer_ = new QTimer(this);
    drainTimer_->setSingleShot(true);
    drainTimer_->setInterval(kDrainRetryMs);
    connect(drainTimer_, &QTimer::timeout, this, &DebugCommandChannel::changed);
    watchPaths();
    // Lines written before the program started are run now.
    changed();
}

QStringList DebugCommandChannel::watchedPaths() const
{
    return watcher_ ? watcher_->directories() + watcher_->files() : QStringList();
}

void DebugCommandChannel::changed()
{
    poll(path_);
    watchPaths();
    if (claimed_)
        drainTimer_->start();
}

// A rename or a new file drops inotify's watch on the old one, so the file is watched
// again after every change; the folder's watch sees it created.
void DebugCommandChannel::watchPaths()
{
    const QString folder = QFileInfo(path_).absolutePath();
    if (!watcher_->directories().contains(folder))
        watcher_->addPath(folder);
    if (QFileInfo::exists(path_) && !watcher_->files().contains(path_))
        watcher_->addPath(path_);
    if (claimed_) {
        const QString claimed = QFile::decodeName(claimed_->path);
        if (!watcher_->files().contains(claimed))
            watcher_->addPath(claimed);
    }
}

void DebugCommandChannel::poll(const QString& path)
{
    if (polling_)
        return;
    polling_ = true;
    const auto done = qScopeGuard([this] { polling_ = false; });

    // Lines left in a claimed file come before anything written to the path since.
    if (claimed_) {
        if (!drainClaimed(*claimed_))
            return;
        claimed_.reset();
    }

    const QByteArray file = QFile::encodeName(path);
    struct stat st;
    // The idle case: one lstat of an empty file, nothing written.
    if (::lstat(file.constData(), &st) != 0 || st.st_size == 0)
        return;
    if (S_ISLNK(st.st_mode))
        return refuse(path, "it is a symbolic link");
    if (!S_ISREG(st.st_mode))
        return refuse(path, "it is not a regular file");
    if (st.st_uid != ::geteuid())
        return refuse(path, "another user owns it");
    if (!ownedPrivately(st))
        return refuse(path, "its group or other users may read or write it");
    if (!folderOnlyUserWrites(QFile::encodeName(QFileInfo(path).absolutePath())))
        return refuse(path, "its folder is not the user's alone to write");
    refused_.clear();

    ClaimedFile claimed{claimedPathFor(file), 0};
    if (::rename(file.constData(), claimed.path.constData()) != 0)
        return;
    // Put an empty file back, private like the old one, so the writer's next lines keep
    // their permissions; one it created meanwhile is left alone.
    const int fd
        = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);

    if (!drainClaimed(claimed))
        claimed_ = claimed;
}

// A file that is not obeyed is said so once, on standard error (the debug log itself may be
// read through the very file refused), until the reason changes.
void DebugCommandChannel::refuse(const QString& path, const char* why)
{
    if (refused_ == why)
        return;
    refused_ = why;
    qWarning("The debug command file %s is not obeyed: %s", qPrintable(path), why);
}

// Runs what the claimed file holds beyond what earlier polls ran. While a writer still
// has it open only whole lines are taken; once it is done, the file is consumed and
// removed. Returns whether the claim is finished.
bool DebugCommandChannel::drainClaimed(ClaimedFile& claimed)
{
    const int fd = ::open(claimed.path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ownedPrivately(st)) {
        ::close(fd);
        return true;
    }
    const bool writing = stillBeingWritten(fd);
    QByteArray data = readFrom(fd, claimed.offset);
    ::close(fd);
    if (writing) {
        data.truncate(data.lastIndexOf('\n') + 1);
        claimed.offset += data.size();
    } else {
        ::unlink(claimed.path.constData());
    }
    deliver(data);
    return !writing;
}

void DebugCommandChannel::deliver(const QByteArray& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(text);
    // Text that is not UTF-8 was not meant for us.
    if (utf8.hasError())
        return;
    for (const QString& line : decoded.split(u'\n', Qt::SkipEmptyParts))
        emit lineReceived(line);
}

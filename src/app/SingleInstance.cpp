#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QByteArray kComeForward = QByteArrayLiteral("come-forward\n");
const QByteArray kHeard = QByteArrayLiteral("ok\n");

// The socket of the program that runs on the data in `dataFolder`: each profile has its own.
QString socketPathFor(const QString& runtimeFolder, const QString& dataFolder)
{
    const QString canonical = QDir(dataFolder).canonicalPath();
    const QByteArray hash = QCryptographicHash::hash(
        QFile::encodeName(canonical.isEmpty() ? QDir::cleanPath(dataFolder) : canonical),
        QCryptographicHash::Sha256)
                                .toHex()
                                .left(16);
    return runtimeFolder + QStringLiteral("/velmoratix-") + QString::fromLatin1(hash)
        + QStringLiteral(".socket");
}

} // namespace

SingleInstance::SingleInstance(const QString& dataFolder, const QString& runtimeFolder,
    const QString& display, const Machine& machine, QObject* parent)
    : QObject(parent)
    , lockPath_(dataFolder + QStringLiteral("/velmoratix.lock"))
    , socketPath_(socketPathFor(runtimeFolder, dataFolder))
    , display_(displayName(display))
    , machine_(machine)
{
}

SingleInstance::Machine SingleInstance::currentMachine()
{
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    const QString bootId = boot.open(QIODevice::ReadOnly)
        ? QString::fromLatin1(boot.readAll().trimmed())
        : QString();
    return {QSysInfo::machineHostName(), bootId};
}

bool SingleInstance::Machine::isSame(const Machine& other) const
{
    if (!bootId.isEmpty() && !other.bootId.isEmpty())
        return bootId == other.bootId;
    return hostName == other.hostName;
}

SingleInstance::~SingleInstance()
{
    release();
}

SingleInstance::Start SingleInstance::start(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (claim())
            return Start::first;
        QString display;
        QString socket;
        Machine machine;
        if (readHolder(&display, &socket, &machine)) {
            runningDisplay_ = display;
            runningMachine_ = machine;
            holderSocket_ = socket;
            // Its display and socket mean nothing here: neither can be reached.
            if (!machine.hostName.isEmpty() && !machine.isSame(machine_))
                return Start::otherMachine;
            if (display != display_)
                return Start::otherDisplay;
            if (askToComeForward(int(std::min<qint64>(deadline.remainingTime(), 1000))))
                return Start::handedOver;
        } else if (!deadline.hasExpired()) {
            // The holder has the lock but has not noted where it runs yet, or is giving
            // the place up.
            QThread::msleep(20);
        }
        if (deadline.hasExpired())
            return Start::noAnswer;
    }
}

bool SingleInstance::claim()
{
    if (lockFd_ >= 0)
        return true;
    const QByteArray path = QFile::encodeName(lockPath_);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A folder that cannot hold the lock must not keep the program from starting.
        qWarning("could not take %s; more than one Velmoratix may run", path.constData());
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        qWarning("could not lock %s; more than one Velmoratix may run", path.constData());
        return true;
    }
    // A lock file left by an older version may have been made with the umask's mode.
    ::fchmod(fd, 0600);
    // Where this program runs, for a later start to read: written whole, then cut to size,
    // so a reader never finds a line of a previous holder after it.
    const QByteArray note = display_.toUtf8() + '\n' + QFile::encodeName(socketPath_) + '\n'
        + machine_.hostName.toUtf8() + '\n' + machine_.bootId.toUtf8() + '\n';
    if (::pwrite(fd, note.constData(), size_t(note.size()), 0) != note.size()
        || ::ftruncate(fd, note.size()) != 0)
        qWarning("could not note the running program in %s", path.constData());
    lockFd_ = fd;
    // The lock is ours, so a socket of that name was left by a program that died.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        qWarning("could not listen on %s: %s", qPrintable(socketPath_),
            qPrintable(server_->errorString()));
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* caller = server_->nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            const auto answer = [this, caller] {
                if (!caller->canReadLine())
                    return;
                if (caller->readLine(64) == kComeForward) {
                    caller->write(kHeard);
                    caller->flush();
                    emit comeForwardRequested();
                }
                caller->disconnectFromServer();
            };
            connect(caller, &QLocalSocket::readyRead, this, answer);
            // The line may have come in with the connection.
            answer();
        }
    });
    return true;
}

bool SingleInstance::readHolder(QString* display, QString* socket, Machine* machine) const
{
    QFile file(lockPath_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray note = file.read(8192);
    const QList<QByteArray> lines = note.split('\n');
    // Whole lines and nothing after them: four, or two from an older version.
    if ((lines.size() != 5 && lines.size() != 3) || !lines.last().isEmpty() || lines[1].isEmpty())
        return false;
    *display = QString::fromUtf8(lines[0]);
    *socket = QFile::decodeName(lines[1]);
    *machine = lines.size() == 5
        ? Machine{QString::fromUtf8(lines[2]), QString::fromLatin1(lines[3])}
        : Machine{};
    return true;
}

bool SingleInstance::askToComeForward(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    const QString path = holderSocket_.isEmpty() ? socketPath_ : holderSocket_;
    // The running program may hold the lock a moment before it listens.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(kComeForward);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.readLine(64) == kHeard;
}

void SingleInstance::release()
{
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (lockFd_ >= 0) {
        // Closing the file lets go of the lock; the note goes first, so that a start in
        // between waits for the next holder's rather than reading this one's.
        [[maybe_unused]] const int cut = ::ftruncate(lockFd_, 0);
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

QString SingleInstance::runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::currentDisplay()
{
    return qEnvironmentVariable("DISPLAY");
}

QString SingleInstance::displayName(const QString& display)
{
    static const QRegularExpression screen(QStringLiteral(R"(\.\d+$)"));
    QString name = display.trimmed();
    name.remove(screen);
    return name;
}

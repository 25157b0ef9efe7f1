#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

namespace
{

const QByteArray kComeForward = QByteArrayLiteral("come-forward\n");
const QByteArray kHeard = QByteArrayLiteral("ok\n");

// "host:0.1" and ":0" name displays; the screen after the dot does not matter, as the
// program shows on every screen of its display.
QString displayTag(const QString& display)
{
    static const QRegularExpression screen(QStringLiteral(R"(\.\d+$)"));
    static const QRegularExpression unsafe(QStringLiteral(R"([^A-Za-z0-9._-])"));
    QString tag = display;
    tag.remove(screen);
    tag.replace(unsafe, QStringLiteral("_"));
    return tag.isEmpty() ? QStringLiteral("default") : tag;
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& display, QObject* parent)
    : QObject(parent)
{
    const QString base = folder + QStringLiteral("/velmoratix-") + displayTag(display);
    lockPath_ = base + QStringLiteral(".lock");
    socketPath_ = base + QStringLiteral(".socket");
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
        if (askToComeForward(int(std::min<qint64>(deadline.remainingTime(), 1000))))
            return Start::handedOver;
        if (deadline.hasExpired())
            return Start::noAnswer;
    }
}

bool SingleInstance::claim()
{
    if (lock_)
        return true;
    auto lock = std::make_unique<QLockFile>(lockPath_);
    // Held for the program's whole life: only a dead holder makes it stale, never age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // A folder that cannot hold the lock must not keep the program from starting.
        if (lock->error() != QLockFile::LockFailedError) {
            qWarning("could not take %s; more than one Velmoratix may run", qPrintable(lockPath_));
            return true;
        }
        return false;
    }
    lock_ = std::move(lock);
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

bool SingleInstance::askToComeForward(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running program may hold the lock a moment before it listens.
    for (;;) {
        socket.connectToServer(socketPath_);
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
    if (lock_) {
        lock_->unlock();
        lock_.reset();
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

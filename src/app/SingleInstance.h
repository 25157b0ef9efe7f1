#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// One running program per user and display. The program that starts first holds a lock
// file in the user's runtime folder and listens on a local socket beside it; a later start
// finds the lock taken, asks the running program through the socket to come forward, and
// ends without touching the data. The lock of a program that died is free again: it names
// the process, which no longer runs, and the socket it left is replaced.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // The lock and the socket go in `folder` (the runtime folder, private to the user),
    // named after the X display, so each display has a program of its own.
    SingleInstance(const QString& folder, const QString& display, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        // This is the running program now.
        first,
        // Another program runs, and was asked to come forward.
        handedOver,
        // Another program holds the place but did not answer in time.
        noAnswer,
    };
    // Takes the place, or hands over to the program holding it. A program that is
    // quitting answers no more, and gives the place up once its data is saved: until
    // `timeoutMs` passes, the place is tried for again.
    Start start(int timeoutMs);
    // Takes the running program's place; false when a live program holds it.
    bool claim();
    // Asks the program holding the place to come forward; false when it did not answer
    // within `timeoutMs`.
    bool askToComeForward(int timeoutMs);
    // Gives the place up, so that a new program may start before this one has ended.
    void release();

    // The user's runtime folder, and the display this process shows on.
    static QString runtimeFolder();
    static QString currentDisplay();

signals:
    // A later start asked this program to come forward.
    void comeForwardRequested();

private:
    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

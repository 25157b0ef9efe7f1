#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per profile: the data folder that holds the history, notes and
// meetings. The program that starts first takes a lock on a file in that folder, which
// the kernel lets go of when the process ends however it ends (flock), and notes there the
// display it shows on, the local socket it listens on and the machine it runs on. A later
// start with the same data finds the lock taken: on the same display of the same machine it
// asks the running program through the socket to come forward; on another display or
// another machine it is told which one, and ends. Either way it ends without touching the
// data.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // The lock goes in `dataFolder`; the socket in `runtimeFolder` (private to the user).
    // `display` is the X display this process shows on.
    // The machine this process runs on, as the note names it: two machines sharing a home
    // over the network may both show on ":0".
    struct Machine {
        QString hostName;
        // The kernel's id of this boot: one host name may serve two machines.
        QString bootId;
        bool operator==(const Machine&) const = default;
        // One machine: the boot id says so whatever the host is called now (renamed while
        // the program runs); a note without one is judged by its host name.
        bool isSame(const Machine& other) const;
    };
    static Machine currentMachine();

    SingleInstance(const QString& dataFolder, const QString& runtimeFolder, const QString& display,
        const Machine& machine = currentMachine(), QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        // This is the running program now.
        first,
        // Another program runs on this display, and was asked to come forward.
        handedOver,
        // Another program runs on this display but did not answer in time.
        noAnswer,
        // Another program with the same data runs on another display: runningDisplay().
        otherDisplay,
        // Another program with the same data runs on another machine: runningHost().
        otherMachine,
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
    // The display of the program holding the place, as it noted it; empty when unknown.
    const QString& runningDisplay() const { return runningDisplay_; }
    // The host name of the machine it runs on, as it noted it; empty when unknown.
    const QString& runningHost() const { return runningMachine_.hostName; }

    // The user's runtime folder, and the display this process shows on.
    static QString runtimeFolder();
    static QString currentDisplay();
    // "host:0.1" and ":0" name displays: the screen after the dot does not matter, as the
    // program shows on every screen of its display.
    static QString displayName(const QString& display);

signals:
    // A later start asked this program to come forward.
    void comeForwardRequested();

private:
    // What the holder noted in the lock file: its display and its socket, and its machine
    // (empty in a note of an older version, which named none).
    bool readHolder(QString* display, QString* socket, Machine* machine) const;

    QString lockPath_;
    QString socketPath_;
    QString display_;
    Machine machine_;
    QString runningDisplay_;
    Machine runningMachine_;
    QString holderSocket_;
    // The open lock file while the place is ours.
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class AppSettings;
class QFileSystemWatcher;
class QTimer;

// A side door for scripts: when the `debugCommandFile` setting names a file at start-up,
// the file and its folder are watched (inotify, through QFileSystemWatcher) and each line
// written to the file is announced by lineReceived(). Nothing runs until the file changes.
// Main thread only.
class DebugCommandChannel : public QObject
{
    Q_OBJECT

public:
    // `settings` outlives the channel.
    explicit DebugCommandChannel(AppSettings& settings, QObject* parent = nullptr);

    // Starts watching when `debugCommandFile` names a file; otherwise the channel stays
    // off, with no watcher at all. Once it watches, a second call does nothing.
    void start();
    // The paths being watched: the command file's folder, the file once it exists, and a
    // claimed file whose writer still has it open. Empty while the channel is off.
    QStringList watchedPaths() const;

    // One poll. The file is obeyed only when it is a regular file (not a link) of this
    // user with no group or other access, in a folder only this user can write. A
    // non-empty file is claimed by renaming it before it is read, and an empty one is put
    // back in its place, so lines written meanwhile land in the new file and nothing is
    // ever run twice. A writer that still holds the claimed file open is waited for: its
    // whole lines run as they come, the rest once it lets go.
    void poll(const QString& path);

signals:
    // Each non-empty line, untrimmed, in file order. Lines read while nothing is
    // connected are dropped.
    void lineReceived(const QString& line);

private:
    // A command file claimed by an earlier poll whose writer still had it open: the rest
    // of it is read on later polls, from `offset` on, until the writer lets go.
    struct ClaimedFile {
        QByteArray path;
        qint64 offset = 0;
    };

    bool drainClaimed(ClaimedFile& claimed);
    void deliver(const QByteArray& text);
    void changed();
    void watchPaths();

    AppSettings& settings_;
    QString path_;
    QFileSystemWatcher* watcher_ = nullptr;
    // Runs only while a claimed file's writer still holds it open: closing a file makes
    // no change event, so its last unfinished line is looked for again shortly.
    QTimer* drainTimer_ = nullptr;
    // A command that spins an event loop of its own must not start a second poll inside
    // the first one.
    void refuse(const QString& path, const char* why);

    bool polling_ = false;
    // Why the file was last refused; empty once one is obeyed.
    QByteArray refused_;
    std::optional<ClaimedFile> claimed_;
};

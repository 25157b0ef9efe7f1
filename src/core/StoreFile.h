#pragma once

#include "core/DelayedWork.h"
#include "core/JsonFields.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

// The file that keeps one store's list between launches. Saves are debounced on the
// main thread and written by one serial background writer, each one atomically, so the
// file on disk is always a whole snapshot and never an older one after a newer one.
// While changes keep coming the debounce is not pushed back for ever: a save is written
// at least every longestWait, and never so often that writing takes more than a fifth of
// the time (unless that would leave changes unsaved for over kLongestSpacingMs). A save still
// waiting is written when the application quits. A write that fails (a full disk, a folder
// gone) is tried again every kRetryMs until one succeeds, and once more at quit, so that
// nothing accepted is lost once the disk has room again.
class StoreFile : public QObject
{
    Q_OBJECT

public:
    // Writes the file's bytes from a snapshot to `out`, false when that failed; runs on
    // the writer thread. A long list goes out piece by piece, never as one whole copy.
    using Encoder = std::function<bool(QIODevice& out)>;
    // Takes a snapshot of the store's list, on the main thread, when a save is due.
    using Snapshot = std::function<Encoder()>;
    // Accepts or rejects the bytes read at load time.
    using Decoder = std::function<bool(const QByteArray&)>;
    // Told on the writer thread, after each write, whether the file now holds what the
    // encoder wrote (whatever became of the companions).
    using AfterWrite = std::function<void(bool ok)>;

    static constexpr int kLongestWaitMs = 3000;
    static constexpr int kLongestSpacingMs = 10000;
    static constexpr int kRetryMs = 5000;

    // The debounce and the spacing of saves run on `queue`, or on the event loop's own
    // clock when none is given.
    StoreFile(const QString& path, int debounceMs, Snapshot snapshot, MainQueue* queue = nullptr,
        QObject* parent = nullptr);
    ~StoreFile() override;

    const QString& path() const { return path_; }
    // How long a stream of changes may hold back a save (kLongestWaitMs unless set).
    void setLongestWait(int ms) { longestWaitMs_ = ms; }
    // Set before the first save.
    void setAfterWrite(AfterWrite afterWrite) { afterWrite_ = std::move(afterWrite); }
    // A file the list names, with its bytes (the picture of a clip).
    using Companion = std::pair<QString, QByteArray>;
    // The files the list names that are not on disk yet, taken on the main thread with
    // each snapshot. The writer writes each that is still missing before the list. While
    // one cannot be written the save counts as failed and is retried like any other, but
    // the list is still written: its encoder must leave out what names a file that is not
    // there, so that the list on disk never does. Set before the first save.
    void setCompanions(std::function<QList<Companion>()> companions)
    {
        companions_ = std::move(companions);
    }

    // Hands the file's bytes to `decode`. A missing file decodes nothing and returns
    // false. A file that cannot be read, or that `decode` rejects, is moved aside as
    // "<name>.corrupt-<time>", so that the next save cannot replace the user's data.
    bool load(const Decoder& decode) { return loadFrom(path_, decode); }
    // The same for any path; safe on any thread. `keptAt`, when given, is told where a
    // file set aside now is.
    static bool loadFrom(const QString& path, const Decoder& decode, QString* keptAt = nullptr);

    // The entries of a list file that decode, and how many did not.
    template <typename T> struct Loaded : JsonFields::DecodedList<T> {
        // Where the file went when none of it could be read (not a list, cut short,
        // unreadable); empty otherwise.
        QString wholeFileKeptAt;
    };
    // The entries of the file that decode; empty when it is missing or is no list. A file
    // with any entry that does not decode is set aside like an unreadable one, while the
    // others are still loaded. Safe on any thread.
    template <typename T> static Loaded<T> readList(const QString& path)
    {
        Loaded<T> result;
        bool wholeFile = true;
        QString keptAt;
        loadFrom(
            path,
            [&result, &wholeFile](const QByteArray& data) {
                auto decoded = JsonFields::decodeEntries<T>(data);
                if (!decoded)
                    return false;
                wholeFile = false;
                result.list = std::move(decoded->list);
                result.unreadable = decoded->unreadable;
                return result.unreadable == 0;
            },
            &keptAt);
        if (wholeFile)
            result.wholeFileKeptAt = keptAt;
        return result;
    }
    // readList() of this file; unreadableEntries() tells how many were left out.
    template <typename T> QList<T> loadList()
    {
        Loaded<T> loaded = readList<T>(path_);
        takeLoadProblems(loaded);
        return std::move(loaded.list);
    }
    // Takes over what a readList() done elsewhere could not read.
    template <typename T> void takeLoadProblems(const Loaded<T>& loaded)
    {
        unreadableEntries_ = loaded.unreadable;
        wholeFileKeptAt_ = loaded.wholeFileKeptAt;
    }
    // Where the last load put a file none of which could be read; empty when it read.
    const QString& wholeFileKeptAt() const { return wholeFileKeptAt_; }
    // What the user is told when whole stored files could not be read: the names of the
    // copies kept beside them.
    static QString unreadableFilesMessage(const QStringList& keptAt);
    // Entries of the file that the last loadList() could not read.
    int unreadableEntries() const { return unreadableEntries_; }
    // What the user is told when entries of the stored files could not be read.
    static QString unreadableEntriesMessage(int count);

    // Snapshots of a store's list, written as a JSON array. The list must outlive
    // this file.
    template <typename T> static Snapshot snapshotOf(const QList<T>& list)
    {
        return [&list] {
            return [copy = list](QIODevice& out) {
                const QByteArray bytes = JsonFields::encodeList(copy);
                return out.write(bytes) == bytes.size();
            };
        };
    }

    // Saves a snapshot after the debounce delay; a later call pushes the save back, but
    // not past longestWait after the first change not yet saved. The snapshot is taken
    // when the save is due: a burst of changes to a long list then costs one copy of
    // it, not one per change.
    void schedule();
    // Starts a save still waiting now, or the retry of a failed one, and waits until every
    // write has finished, or `until` has passed (false: a write is still under way).
    bool flush(QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));
    // The last write failed and no later one has succeeded yet.
    bool isFailing() const { return failing_; }
    // What the user is told when the history and notes cannot be saved; `why` is a short
    // phrase of the interface language.
    static QString unsavedMessage(const QString& why);

    // Moves the file to "<name>.corrupt-<time>" (a number added when that is taken) and
    // returns where it went; empty, with the file left in place, when it cannot be moved.
    static QString setAside(const QString& path);

    // Writes `data` to `path` atomically, readable by the user only. `error`, when given,
    // is told why a write failed (see AtomicFile::write).
    static bool writeAtomically(const QString& path, const QByteArray& data);
    static bool writeAtomically(
        const QString& path, const Encoder& encode, QString* error = nullptr);

signals:
    // After each write, on the main thread, once isFailing() tells of it.
    void written(bool ok);
    // The first failed write after a good one (or after loading), with why it failed as a
    // short phrase of the interface language; the retries that fail after it say nothing.
    void saveFailed(const QString& why);

private:
    void submit(Encoder encode);
    void afterWrite(quint64 number, bool ok, const QString& why);

    QString path_;
    int unreadableEntries_ = 0;
    QString wholeFileKeptAt_;
    Snapshot snapshot_;
    AfterWrite afterWrite_;
    std::function<QList<Companion>()> companions_;
    int debounceMs_ = 0;
    int longestWaitMs_ = kLongestWaitMs;
    std::unique_ptr<MainQueue> ownQueue_;
    MainQueue& queue_;
    // On queue_'s clock: the first change the waiting save holds, and when the last save
    // began.
    qint64 pendingSince_ = 0;
    qint64 lastSubmit_ = -1;
    // How long the last write took, set by the writer.
    std::atomic<qint64> lastWriteMs_{0};
    DelayedWork debounce_;
    DelayedWork retry_;
    bool failing_ = false;
    QThreadPool writer_;
    // Snapshots are numbered as they are handed to the writer; a snapshot that a newer
    // one has overtaken in the queue is skipped.
    std::atomic<quint64> newest_{0};
    quint64 submitted_ = 0;
};

#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

// The one way a finished file reaches its name. The bytes go to a hidden temporary file
// beside the destination (".<name>.XXXXXX.part", created for the user alone), are flushed
// to disk, and the file is then renamed over the destination in one step: a reader sees
// the old file or the new one, never half of one, and a kill leaves at most a hidden part
// file, which the next start removes (the run noted it in its private folder). Another
// write's part is never removed while that write may still be under way, whichever
// thread or program makes it. A symbolic link at the destination is replaced, never
// written through.
class AtomicFile
{
public:
    // Who may read the finished file. Private files stay 0600; a visible one (a picture
    // or movie the user saves) gets the mode a new file of the user gets (0666 less the
    // umask), never more than the file it replaces had.
    enum class Access { Private, Visible };

    // Writes the file's bytes to `out`; false when that failed.
    using Encoder = std::function<bool(QIODevice& out)>;

    explicit AtomicFile(const QString& destination, Access access = Access::Private);
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the temporary file could not be made.
    bool ok() const { return !temporary_.isEmpty(); }
    // The temporary file, for writers that open files by name themselves.
    const QString& path() const { return temporary_; }
    const QString& destination() const { return destination_; }
    // Syncs the finished temporary file and renames it over the destination.
    bool commit();

    // Writes a whole file at once; safe on any thread. `error`, when given, is told why a
    // write failed, as a short phrase of the interface language (or, when the bytes could
    // not be made, the file's name).
    static bool write(const QString& destination, const Encoder& encode,
        Access access = Access::Private, QString* error = nullptr);
    static bool write(const QString& destination, const QByteArray& data,
        Access access = Access::Private, QString* error = nullptr);

    // Removes the hidden part files beside `destination` whose writers are gone for
    // certain (written before the machine last started); the parts of runs that ended
    // since are removed at start-up (PrivateTemp::removeLeftovers()).
    static void removeLeftovers(const QString& destination);
    // The same for every destination in a folder.
    static void removeLeftoversIn(const QString& folder);

    // For tests: an error number that commits to `destination` fail with, as a full disk
    // or a lost folder would make them; 0 lets the commit go ahead. Empty: no faults.
    using Fault = std::function<int(const QString& destination)>;
    static void setFault(Fault fault);

private:
    static void removeIfLeftOver(const QString& part);

    QString destination_;
    QString temporary_;
    // The temporary file, open for writing since it was made.
    int handle_ = -1;
    Access access_;
    bool committed_ = false;
};

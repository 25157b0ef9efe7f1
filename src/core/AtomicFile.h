#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

// The one way a finished file reaches its name. The bytes go to a temporary file beside
// the destination, created for the user alone, are flushed to disk, and the file is then
// renamed over the destination in one step: a reader sees the old file or the new one,
// never half of one. A whole-file write() makes its file without a name where the file
// system allows it, and names it (".<name>.XXXXXX.part") only for the rename, so a crash
// leaves nothing behind; a writer that opens its file by name gets a hidden part file of
// that name from the start. Either way the writer keeps its part locked (flock) while it
// lives, and a sweep removes only parts it can lock itself: those of writers that are gone,
// whichever program or run made them. A symbolic link at the destination is replaced,
// never written through.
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
    bool ok() const { return handle_ >= 0; }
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

    // Removes the hidden part files beside `destination` that no living writer holds.
    static void removeLeftovers(const QString& destination);
    // The same for every destination in a folder.
    static void removeLeftoversIn(const QString& folder);

    // For tests: an error number that commits to `destination` fail with, as a full disk
    // or a lost folder would make them; 0 lets the commit go ahead. Empty: no faults.
    using Fault = std::function<int(const QString& destination)>;
    static void setFault(Fault fault);

private:
    enum class Naming { named, unnamedWherePossible };
    AtomicFile(const QString& destination, Access access, Naming naming);
    // Gives the unnamed file its hidden part name beside the destination.
    bool linkIn();
    static void removeIfLeftOver(const QString& part);

    QString destination_;
    // The temporary file's name; empty while it has none.
    QString temporary_;
    // The temporary file, open for writing and locked since it was made.
    int handle_ = -1;
    Access access_;
    bool committed_ = false;
};

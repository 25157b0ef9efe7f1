#pragma once

#include "platform/FrontApplication.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What the clipboard's owner offered, and the formats read of it, by their X target
// names ("UTF8_STRING", "text/uri-list", "image/png").
struct ClipboardContent {
    QStringList offered;
    QHash<QString, QByteArray> data;
    // A text format that was read, decoded by the reader; its bytes are then let go of
    // in `data`, which keeps the format's name only.
    std::optional<QString> text{};
    // The owner left a request unanswered in time (it has hung, or is busy elsewhere):
    // what it answered before is all there is.
    bool unanswered = false;
    // Formats the owner listed and then refused: empty in `data`, and the read went on.
    QStringList refused{};
    // The program whose window owned the clipboard, as far as its windows name it.
    WindowProgram owner{};
};

// Watches the desktop's clipboard and reads it away from the main thread, so that a
// large copy (a transfer of many pieces from its owner) or an owner that does not answer
// never holds the interface. Reads run one after the other, in the order asked. Main
// thread only.
class ClipboardReader : public QObject
{
    Q_OBJECT

public:
    // Given what has been read so far, names the next format to read, or nothing to end
    // the read. Runs on the reader's thread: it must only look at its argument.
    using Choose = std::function<QString(const ClipboardContent& soFar)>;
    using Done = std::function<void(std::optional<ClipboardContent> content)>;

    using QObject::QObject;
    ~ClipboardReader() override = default;
    // The implementation for this system; the services object owns the one instance.
    static std::unique_ptr<ClipboardReader> create();

    // Whether the display server reports every change of the clipboard's owner (X with
    // XFixes), so that nobody needs to poll for changes.
    virtual bool reportsChanges() const = 0;
    // Reads the formats `choose` asks for from the current owner and hands them to
    // `done` on the main thread, unless `context` is gone by then: nothing when there is
    // no owner, the owner is this program, or no display is there. An owner that does not
    // answer in time gives what it answered before, marked `unanswered`; one wait of an
    // owner is bounded by a few seconds.
    virtual void read(Choose choose, QObject* context, Done done) = 0;
    // From now on reads every change as it is reported, on the reader's own thread, with
    // the formats `choose` asks for, and hands the content over with changeRead() after the
    // change's changed(): a copy is read at once, however busy the main thread is, before
    // the next copy replaces it. Whether the reader does so; a reader that only reports
    // changes leaves reading them to read().
    virtual bool readEachChange(Choose choose)
    {
        Q_UNUSED(choose);
        return false;
    }

signals:
    // Another program took the clipboard over: every copy made there, however quick the
    // copies come. The changes this program makes are not reported.
    void changed();
    // When each change is read: one for each changed(), in the same order, with the
    // change's content, or nothing when it could not be read or another copy had replaced
    // it already.
    void changeRead(const std::optional<ClipboardContent>& content);
};

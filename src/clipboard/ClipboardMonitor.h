#pragma once

#include "clipboard/ClipItem.h"
#include "clipboard/ClipKind.h"
#include "core/BackgroundJob.h"
#include "platform/ClipboardReader.h"
#include "platform/FrontApplication.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class ClipboardStore;
class Pasteboard;
class QMimeData;

// Watches the clipboard for the history: at each change the X server reports (or, where
// changes are not reported, every 0.35 s) it reads the new content off the main thread
// and turns it into one clip (files, a colour, a link, a text or an image),
// noting which application made the copy (the owner of the clipboard names it), and has
// every picture clip read by text recognition. Concealed content (password managers) and copies
// made in excluded applications are skipped. The program's own clipboard writes (the selection
// reader's synthetic copy and its restore, the history's copy back) are bracketed by pause() and
// resume(), so they never enter the history.
// Main thread only.
class ClipboardMonitor : public QObject
{
    Q_OBJECT

public:
    using RecognitionDone = std::function<void(const std::optional<QString>& text)>;
    // Reads the text of an image file; `done` runs later, on the main thread.
    using Recognize = std::function<void(const QString& imagePath, RecognitionDone done)>;

    // Takes the clipboard's current change count as already seen, so whatever is on the
    // clipboard at launch is never recorded. This form only counts pauses, for code that
    // brackets its own writes; it records nothing.
    explicit ClipboardMonitor(Pasteboard& pasteboard, QObject* parent = nullptr);
    // The store is reached through `store` when a clip is recorded, not before: the store
    // itself is built on this monitor.
    ClipboardMonitor(Pasteboard& pasteboard, AppSettings& settings, FrontApplication& front,
        std::function<ClipboardStore&()> store, Recognize recognize, QObject* parent = nullptr);
    static ClipboardMonitor& shared();

    // Clipboard types whose presence marks content that must not be kept: the
    // nspasteboard.org markers that cross-platform programs also offer, and 1Password's.
    // KDE's password hint is checked by its value as well (see capture()).
    static const QStringList& ignoredTypes();

    // (Re)starts watching and skips whatever changed before. The timer runs only where
    // the clipboard's changes are not reported.
    void start();
    // Records the clipboard once per change, unless paused: called at each reported
    // change and by the timer. One read at a time; changes during a read are looked at
    // once it is over.
    void poll();
    // The formats a capture needs, one at a time, so that an image is never read for a
    // copy that is text and, while concealed copies are ignored, a concealed copy is not
    // read at all.
    static QString nextFormat(const ClipboardContent& soFar, bool ignoreConcealed);
    // Turns one clipboard content into a clip, if it makes one, and hands it to the store:
    // at once, or for an image once its file is written, after the clips before it.
    // `source` is the application that made the copy (this one when its pid is ours).
    void capture(const QMimeData& data, const std::optional<FrontApp>& source);
    // The same for content that is not ours: named by its owner, else by the application in
    // front now unless that is this one.
    void capture(const QMimeData& data);
    // Clips captured but not handed to the store yet (an image being written, a file list
    // being parsed or its sizes looked up, a very long text being measured, and the clips
    // after them).
    bool hasPending() const { return !pending_.isEmpty(); }
    // Waits for the file lists' look-ups and hands their clips over now, for a quit; the
    // store finishes the images' writes itself.
    void finishPending();
    // A colour (#rgb, #rrggbb, #rrggbbaa, or rgb(/rgba(/hsl(/hsla( in any case), a link
    // (http, https, ftp or mailto address without white space), or else a text.
    static ClipKind classify(const QString& text);
    // A clip has entered the history, by whatever road: a picture has its text read
    // (unless that is switched off), and the text lands in the clip once read.
    void clipAdded(const ClipItem& clip);
    // Stores recognised text in the clip with that id, if it is still listed; nothing for
    // an empty text.
    void attachOCRText(const std::optional<QString>& text, const std::optional<QUuid>& id);

    // Pauses nest: two open pauses need two resumes.
    void pause();
    // Closes one pause (never below none) and takes the current change count as seen, so
    // nothing written during the pause is recorded.
    void resume();

    // The change count as last seen by the poll or as left by our own writes.
    qint64 lastChange() const { return lastChange_; }
    // Pauses open now; nothing is recorded while this is above 0.
    qint64 pauseDepth() const { return pauseDepth_; }

private:
    struct Pending {
        ClipItem clip;
        bool ready = false;
        bool dropped = false;
        // A file list's look-up of its sizes.
        BackgroundJob<qint64> job;
    };
    // At each change, before its content is read: the copy belongs to the application in
    // front now, not to the one in front once a long read is over.
    void noteChange();
    // Another program's copy, read by the pasteboard's reader as it was reported.
    void takeCopy(qint64 change, const QMimeData* data);
    std::optional<FrontApp> currentFront() const;
    // This program, as the source of a clip.
    static FrontApp ownApp();
    // Who made another program's copy: the program its owner's windows name, else the
    // program in front at the change (`front`) unless that is this one.
    std::optional<FrontApp> sourceOf(
        const QMimeData& data, const std::optional<FrontApp>& front) const;
    // Hands `clip` over once `work` has run on a worker and `finish` has taken its result
    // in (or dropped the clip, returning false); the clips captured after it wait.
    void recordAfterJob(const ClipItem& clip, std::function<qint64()> work,
        std::function<bool(ClipItem& clip, qint64 result)> finish);
    void recordReady();
    void record(const ClipItem& clip);

    Pasteboard& pasteboard_;
    AppSettings* settings_ = nullptr;
    FrontApplication* front_ = nullptr;
    std::function<ClipboardStore&()> store_;
    Recognize recognize_;
    QTimer timer_;
    qint64 lastChange_;
    qint64 pauseDepth_ = 0;
    // Pauses opened so far: content read across a pause may be our own.
    quint64 pausesOpened_ = 0;
    // The application in front at each change, in order, until its content is read.
    std::deque<std::pair<qint64, std::optional<FrontApp>>> fronts_;
    // Changes up to this count are not recorded: made before the start or while paused.
    qint64 seenUpTo_ = 0;
    // Other programs' copies come read with copied(); the poll looks at our own writes only.
    bool readingEachCopy_ = false;
    bool reading_ = false;
    bool watching_ = false;
    // In the order of capture.
    QList<std::shared_ptr<Pending>> pending_;
};

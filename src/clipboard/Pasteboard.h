#pragma once

#include "platform/ClipboardReader.h"

#include <QList>
#include <QObject>
#include <QQueue>
#include <functional>
#include <memory>
#include <optional>

class QClipboard;
class QMimeData;

// The desktop's clipboard as the history sees it. Qt has no change count, so one is
// kept here: every change, ours included, raises it by one. Where a ClipboardReader
// reports other programs' copies, those reports and our own writes are counted (Qt would
// miss quick changes and report some twice); elsewhere every change Qt reports. Qt's
// clipboard reads another program's content on the main thread and waits for it there,
// so that content is read through the reader where there is one.
class Pasteboard : public QObject
{
    Q_OBJECT

public:
    explicit Pasteboard(QClipboard* clipboard, QObject* parent = nullptr);
    Pasteboard(QClipboard* clipboard, ClipboardReader& reader, QObject* parent = nullptr);
    // The application's clipboard; needs the GUI application.
    static Pasteboard& shared();

    qint64 changeCount() const { return changeCount_; }
    QClipboard* clipboard() const { return clipboard_; }
    // Whether every change of the clipboard raises the count without anyone asking.
    bool reportsChanges() const;

    using ReadDone = std::function<void(const QMimeData* data)>;
    // Hands the clipboard's content to `done`, unless `context` is gone by then: after our
    // own write, ours at once; after another program's copy, its content once the reader
    // has read the formats `choose` asks for (text as Qt's text, the other formats by
    // their X names, the formats offered but not read empty). Nothing when it cannot be
    // read, or when that copy is gone because this program has taken the clipboard back.
    // The main thread never waits for the owner: where Qt would, the reader reads.
    void read(ClipboardReader::Choose choose, QObject* context, ReadDone done);
    // Whether `data`, as read() handed it, holds only part of the copy: its owner left a
    // request unanswered (it has hung), and the formats it did not give are missing.
    static bool wasCutShort(const QMimeData* data);
    // For another program's copy as read() handed it, the program whose window owned it,
    // as far as its windows name it; nothing for content that is not another program's
    // read by the reader (ours, or read through Qt).
    static std::optional<WindowProgram> ownerOf(const QMimeData* data);
    // What the user is told when a read was cut short that way.
    static QString unansweredMessage();
    // What X owners offer beside the content itself.
    static bool isProtocolTarget(const QString& name);
    // Has the reader read each of other programs' copies as it is reported, with the
    // formats `choose` asks for, and hands them over with copied(); whether it does. Where
    // it does not, read() is the way to their content.
    bool readEachCopy(ClipboardReader::Choose choose);
    // Whether the change counted last is our own write.
    bool lastChangeIsOurs() const { return ownWrite_ == changeCount_; }
    // The clipboard's text formats, most precise first.
    static const QStringList& textFormats();
    // A Choose that reads the first text format offered, and nothing else.
    static QString nextTextFormat(const ClipboardContent& soFar);
    // The content as the rest of the program reads clipboards.
    static std::unique_ptr<QMimeData> mimeData(const ClipboardContent& content);

    // Replaces the clipboard's content with `data` (taking it over), or empties the
    // clipboard when `data` holds nothing.
    void write(QMimeData* data);
    // Offers the clipboard's content, while it is ours, as the PRIMARY selection too, for
    // programs that paste from there. The history never reads that selection.
    void offerAsSelection();

signals:
    // After the count has risen.
    void changed();
    // Another program's copy, read as it was reported (see readEachCopy()): `change` is
    // the count it raised, `data` as read() would give it, null when it could not be
    // read. In the order of the copies, each after its changed().
    void copied(qint64 change, const QMimeData* data);
    // A read() found the owner not answering (see wasCutShort()): once per such read.
    void ownerUnanswered();

private:
    void takeCopy(const std::optional<ClipboardContent>& content);

    QClipboard* clipboard_;
    ClipboardReader* reader_ = nullptr;
    // The count as last raised by our own write.
    qint64 ownWrite_ = -1;
    qint64 changeCount_ = 0;
    bool readingEachCopy_ = false;
    // Inside write(): Qt's report of the change is that write's.
    bool writing_ = false;
    // The changes reported whose content the reader has not handed over yet.
    QQueue<qint64> unread_;
};

#pragma once

#include "platform/ClipboardReader.h"

#include <QObject>
#include <functional>

class QClipboard;
class QMimeData;

// The desktop's clipboard as the history sees it. Qt has no change count, so one is
// kept here: every change Qt reports, ours included, raises it by one. Qt's clipboard
// reads another program's content on the main thread and waits for it there, so that
// content is read through a ClipboardReader where there is one.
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
    // Hands the clipboard's content to `done`, unless `context` is gone by then: this
    // program's own at once, another program's once the reader has read the formats
    // `choose` asks for (text as Qt's text, the other formats by their X names, the
    // formats offered but not read empty). Nothing when it cannot be read.
    void read(ClipboardReader::Choose choose, QObject* context, ReadDone done);
    // The content as the rest of the program reads clipboards.
    static std::unique_ptr<QMimeData> mimeData(const ClipboardContent& content);

    // Replaces the clipboard's content with `data` (taking it over), or empties the
    // clipboard when `data` holds nothing.
    void write(QMimeData* data);

signals:
    // After the count has risen.
    void changed();

private:
    QClipboard* clipboard_;
    ClipboardReader* reader_ = nullptr;
    // The count as last raised by another program taking the clipboard over.
    qint64 otherOwnerChange_ = -1;
    qint64 changeCount_ = 0;
};

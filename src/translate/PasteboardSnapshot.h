#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class Pasteboard;
class QMimeData;
class QObject;

// What the clipboard held, type by type, so that it can be put back exactly after the
// selection reader borrowed it for a synthetic copy.
class PasteboardSnapshot
{
public:
    using Taken = std::function<void(PasteboardSnapshot snapshot)>;
    // Every type the clipboard offers whose data can be read, handed to `done` on the main
    // thread unless `context` is gone by then. Another program's copy is read away from
    // the main thread: an owner that does not answer holds the snapshot for one bounded
    // wait, and the snapshot then keeps what it answered before (see cutShort()).
    static void take(Pasteboard& pasteboard, QObject* context, Taken done);
    // The snapshot of content already read.
    static PasteboardSnapshot of(const QMimeData* data);
    // Replaces the clipboard's content with the snapshot; an empty snapshot leaves the
    // clipboard empty.
    void restore(Pasteboard& pasteboard) const;

    const QList<QPair<QString, QByteArray>>& types() const { return types_; }
    bool isEmpty() const { return types_.isEmpty() && image_.isNull(); }
    // The clipboard's owner left part of its copy unanswered.
    bool cutShort() const { return cutShort_; }

private:
    QList<QPair<QString, QByteArray>> types_;
    // An image handed over inside this program has no encoded form of its own.
    QImage image_;
    bool cutShort_ = false;
};

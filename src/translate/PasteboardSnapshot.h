#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

class Pasteboard;

// What the clipboard held, type by type, so that it can be put back exactly after the
// selection reader borrowed it for a synthetic copy.
class PasteboardSnapshot
{
public:
    // Every type the clipboard offers whose data can be read.
    static PasteboardSnapshot take(const Pasteboard& pasteboard);
    // Replaces the clipboard's content with the snapshot; an empty snapshot leaves the
    // clipboard empty.
    void restore(Pasteboard& pasteboard) const;

    const QList<QPair<QString, QByteArray>>& types() const { return types_; }
    bool isEmpty() const { return types_.isEmpty() && image_.isNull(); }

private:
    QList<QPair<QString, QByteArray>> types_;
    // An image handed over inside this program has no encoded form of its own.
    QImage image_;
};

#include "clipboard/Pasteboard.h"

#include "platform/ServiceSlot.h"

#include <QClipboard>
#include <QMimeData>

Pasteboard::Pasteboard(QClipboard* clipboard, QObject* parent)
    : QObject(parent)
    , clipboard_(clipboard)
{
    // Qt reports our own writes at once, and other programs' through the X server.
    connect(clipboard_, &QClipboard::dataChanged, this, [this] { ++changeCount_; });
}

Pasteboard& Pasteboard::shared()
{
    return ServiceSlot<Pasteboard>::get("Pasteboard");
}

void Pasteboard::write(QMimeData* data)
{
    if (data->formats().isEmpty()) {
        delete data;
        clipboard_->clear(QClipboard::Clipboard);
        return;
    }
    clipboard_->setMimeData(data, QClipboard::Clipboard);
}

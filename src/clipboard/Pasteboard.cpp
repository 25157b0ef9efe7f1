#include "clipboard/Pasteboard.h"

#include "platform/ServiceSlot.h"

#include <QClipboard>
#include <QMimeData>
#include <QPointer>

namespace
{

// What X owners offer beside the content itself.
bool isProtocolTarget(const QString& name)
{
    static const QStringList names{QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS"), QStringLiteral("DELETE")};
    return names.contains(name);
}

} // namespace

Pasteboard::Pasteboard(QClipboard* clipboard, QObject* parent)
    : QObject(parent)
    , clipboard_(clipboard)
{
    // Qt reports our own writes at once, and other programs' through the X server.
    connect(clipboard_, &QClipboard::dataChanged, this, [this] {
        ++changeCount_;
        emit changed();
    });
}

Pasteboard::Pasteboard(QClipboard* clipboard, ClipboardReader& reader, QObject* parent)
    : Pasteboard(clipboard, parent)
{
    reader_ = &reader;
    // Qt's clipboard misses owner changes that follow each other quickly.
    connect(reader_, &ClipboardReader::changed, this, [this] {
        otherOwnerChange_ = ++changeCount_;
        emit changed();
    });
}

Pasteboard& Pasteboard::shared()
{
    return ServiceSlot<Pasteboard>::get("Pasteboard");
}

bool Pasteboard::reportsChanges() const
{
    return reader_ && reader_->reportsChanges();
}

void Pasteboard::read(ClipboardReader::Choose choose, QObject* context, ReadDone done)
{
    if (!reader_ || clipboard_->ownsClipboard()) {
        // Another program's copy reported once this program holds the clipboard again is
        // gone: what is there now is ours, and Qt reported it when we wrote it.
        const bool gone = reader_ && otherOwnerChange_ == changeCount_;
        done(gone ? nullptr : clipboard_->mimeData(QClipboard::Clipboard));
        return;
    }
    reader_->read(std::move(choose), context,
        [done = std::move(done)](const std::optional<ClipboardContent>& content) {
            if (!content) {
                done(nullptr);
                return;
            }
            const std::unique_ptr<QMimeData> data = mimeData(*content);
            done(data.get());
        });
}

std::unique_ptr<QMimeData> Pasteboard::mimeData(const ClipboardContent& content)
{
    auto data = std::make_unique<QMimeData>();
    for (const QString& name : content.offered) {
        if (!isProtocolTarget(name))
            data->setData(name, content.data.value(name));
    }
    if (content.text)
        data->setText(*content.text);
    return data;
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

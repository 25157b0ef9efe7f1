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
        // Where a reader reports other programs' copies, Qt's report of the same change
        // (which may come late, after we have written again) would count it twice; our
        // own writes are then counted as they are made.
        if (reportsChanges())
            return;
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
        ++changeCount_;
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
    // Qt's view of another program's copy lags behind the reader's report (its format
    // list is the previous owner's until Qt has seen the change), so only our own content
    // is taken from Qt.
    if (!reportsChanges() || ownWrite_ == changeCount_) {
        done(clipboard_->mimeData(QClipboard::Clipboard));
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

const QStringList& Pasteboard::textFormats()
{
    static const QStringList formats{QStringLiteral("UTF8_STRING"),
        QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("STRING"),
        QStringLiteral("TEXT"), QStringLiteral("text/plain")};
    return formats;
}

QString Pasteboard::nextTextFormat(const ClipboardContent& soFar)
{
    for (const QString& format : textFormats()) {
        if (soFar.offered.contains(format))
            return soFar.data.contains(format) ? QString() : format;
    }
    return {};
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
    } else {
        clipboard_->setMimeData(data, QClipboard::Clipboard);
    }
    if (reportsChanges()) {
        ownWrite_ = ++changeCount_;
        emit changed();
    }
}

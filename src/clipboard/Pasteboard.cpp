#include "clipboard/Pasteboard.h"

#include "core/BackgroundJob.h"
#include "platform/ServiceSlot.h"

#include <QClipboard>
#include <QCoreApplication>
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

// Over 1 MB of content, or of text.
bool isLarge(const ClipboardContent& content)
{
    constexpr qsizetype kLarge = 1024 * 1024;
    qsizetype bytes = content.text ? content.text->size() * 2 : 0;
    for (const QByteArray& piece : content.data)
        bytes += piece.size();
    return bytes > kLarge;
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
        if (readingEachCopy_)
            unread_.enqueue(changeCount_);
        emit changed();
    });
    connect(reader_, &ClipboardReader::changeRead, this, &Pasteboard::takeCopy);
}

Pasteboard& Pasteboard::shared()
{
    return ServiceSlot<Pasteboard>::get("Pasteboard");
}

bool Pasteboard::reportsChanges() const
{
    return reader_ && reader_->reportsChanges();
}

namespace
{

// The content as clipboard data for `done`, unless `receiver` is gone by then. A large
// copy is turned into clipboard data on a worker: Qt parses a file list into one address
// per file as it is set, which for a list of many thousand files takes the main thread a
// good part of a second.
void convert(const ClipboardContent& content, QObject* receiver,
    std::function<void(std::shared_ptr<QMimeData> data)> done)
{
    if (receiver && isLarge(content)) {
        BackgroundJob<std::shared_ptr<QMimeData>>::run(
            receiver,
            [content](JobControl&) {
                std::shared_ptr<QMimeData> data = Pasteboard::mimeData(content);
                data->moveToThread(QCoreApplication::instance()->thread());
                return data;
            },
            std::move(done));
        return;
    }
    done(Pasteboard::mimeData(content));
}

} // namespace

void Pasteboard::read(ClipboardReader::Choose choose, QObject* context, ReadDone done)
{
    // Qt's view of another program's copy lags behind the reader's report (its format
    // list is the previous owner's until Qt has seen the change), so only our own content
    // is taken from Qt.
    if (!reportsChanges() || ownWrite_ == changeCount_) {
        done(clipboard_->mimeData(QClipboard::Clipboard));
        return;
    }
    QPointer<QObject> receiver(context);
    reader_->read(std::move(choose), context,
        [done = std::move(done), receiver](const std::optional<ClipboardContent>& content) {
            if (!content) {
                done(nullptr);
                return;
            }
            convert(*content, receiver,
                [done](const std::shared_ptr<QMimeData>& data) { done(data.get()); });
        });
}

bool Pasteboard::readEachCopy(ClipboardReader::Choose choose)
{
    if (readingEachCopy_)
        return true;
    readingEachCopy_ = reportsChanges() && reader_->readEachChange(std::move(choose));
    return readingEachCopy_;
}

void Pasteboard::takeCopy(const std::optional<ClipboardContent>& content)
{
    if (unread_.isEmpty())
        return;
    auto copy
        = std::make_shared<Copy>(Copy{.change = unread_.dequeue(), .ready = false, .data = {}});
    copies_.append(copy);
    if (!content) {
        copy->ready = true;
        handOverCopies();
        return;
    }
    convert(*content, this, [this, copy](std::shared_ptr<QMimeData> data) {
        copy->data = std::move(data);
        copy->ready = true;
        handOverCopies();
    });
}

void Pasteboard::handOverCopies()
{
    while (!copies_.isEmpty() && copies_.first()->ready) {
        const std::shared_ptr<Copy> copy = copies_.takeFirst();
        emit copied(copy->change, copy->data.get());
    }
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

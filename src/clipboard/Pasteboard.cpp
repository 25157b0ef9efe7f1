#include "clipboard/Pasteboard.h"

#include "core/TextLookup.h"
#include "platform/ServiceSlot.h"

#include <QClipboard>
#include <QMimeData>
#include <QScopedValueRollback>

namespace
{

// Another program's content as it was read. Qt's own clipboard data parses a file list
// into one address per file as it is set, and writes the addresses out again each time
// the list's bytes are asked for, which for a list of many thousand files takes the main
// thread a good part of a second: here the formats are served as read, and a list is
// parsed only when its addresses are asked for. The text read stands for Qt's text.
class ReadMimeData : public QMimeData
{
public:
    explicit ReadMimeData(ClipboardContent content)
        : content_(std::move(content))
    {
        for (const QString& name : std::as_const(content_.offered)) {
            if (!Pasteboard::isProtocolTarget(name) && !formats_.contains(name))
                formats_.append(name);
        }
        if (content_.text && !formats_.contains(kPlainText))
            formats_.append(kPlainText);
    }

    QStringList formats() const override { return formats_; }
    bool isCutShort() const { return content_.unanswered; }
    const WindowProgram& owner() const { return content_.owner; }
    bool hasFormat(const QString& type) const override { return formats_.contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (!formats_.contains(type))
            return {};
        if (type == kPlainText && content_.text)
            return *content_.text;
        return content_.data.value(type);
    }

private:
    static inline const QString kPlainText = QStringLiteral("text/plain");
    ClipboardContent content_;
    QStringList formats_;
};

} // namespace

bool Pasteboard::isProtocolTarget(const QString& name)
{
    static const QStringList names{QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS"), QStringLiteral("DELETE")};
    return names.contains(name);
}

bool Pasteboard::wasCutShort(const QMimeData* data)
{
    const auto* read = dynamic_cast<const ReadMimeData*>(data);
    return read && read->isCutShort();
}

std::optional<WindowProgram> Pasteboard::ownerOf(const QMimeData* data)
{
    const auto* read = dynamic_cast<const ReadMimeData*>(data);
    return read ? std::optional(read->owner()) : std::nullopt;
}

Pasteboard::Pasteboard(QClipboard* clipboard, QObject* parent)
    : QObject(parent)
    , clipboard_(clipboard)
{
    // Qt reports our own writes at once, and other programs' through the X server.
    connect(clipboard_, &QClipboard::dataChanged, this, [this] {
        // Where a reader reports other programs' copies, Qt's report of the same change
        // (which may come late, after we have written again) would count it twice; our
        // own writes are then counted as they are made. A copy made with the keys or the
        // menu of one of our text boxes goes to Qt's clipboard without write(): while the
        // clipboard is ours, Qt's report is that copy, made by the user in this program.
        if (reportsChanges()) {
            if (!writing_ && clipboard_->ownsClipboard()) {
                ownWrite_ = ++changeCount_;
                emit changed();
            }
            return;
        }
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

void Pasteboard::read(ClipboardReader::Choose choose, QObject* context, ReadDone done)
{
    // Qt's view of another program's copy lags behind the reader's report (its format
    // list is the previous owner's until Qt has seen the change), so only our own content
    // is taken from Qt. Qt would read another program's content here, waiting for it.
    const bool ours
        = reportsChanges() ? ownWrite_ == changeCount_ : clipboard_->ownsClipboard() || !reader_;
    if (ours) {
        done(clipboard_->mimeData(QClipboard::Clipboard));
        return;
    }
    reader_->read(std::move(choose), context,
        [this, done = std::move(done)](const std::optional<ClipboardContent>& content) {
            if (content && content->unanswered)
                emit ownerUnanswered();
            done(content ? mimeData(*content).get() : nullptr);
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
    const qint64 change = unread_.dequeue();
    const std::unique_ptr<QMimeData> data = content ? mimeData(*content) : nullptr;
    emit copied(change, data.get());
}

QString Pasteboard::unansweredMessage()
{
    return L("Chương trình giữ clipboard không trả lời kịp.");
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
    return std::make_unique<ReadMimeData>(content);
}

void Pasteboard::write(QMimeData* data)
{
    {
        // Qt reports the change as it is made; it is counted below.
        const QScopedValueRollback writing(writing_, true);
        if (data->formats().isEmpty()) {
            delete data;
            clipboard_->clear(QClipboard::Clipboard);
        } else {
            clipboard_->setMimeData(data, QClipboard::Clipboard);
        }
    }
    if (reportsChanges()) {
        ownWrite_ = ++changeCount_;
        emit changed();
    }
}

void Pasteboard::offerAsSelection()
{
    const QMimeData* ours = clipboard_->ownsClipboard() ? clipboard_->mimeData() : nullptr;
    if (!ours)
        return;
    auto* copy = new QMimeData;
    for (const QString& format : ours->formats())
        copy->setData(format, ours->data(format));
    clipboard_->setMimeData(copy, QClipboard::Selection);
}

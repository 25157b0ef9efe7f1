#include "translate/PasteboardSnapshot.h"

#include "clipboard/Pasteboard.h"

#include <QClipboard>
#include <QMimeData>

namespace
{
// Qt's in-process image form: its data is an image, not bytes.
const QString kQtImage = QStringLiteral("application/x-qt-image");

// Every format offered, one after the other: the first text form only (the others are the
// same text, and the text read stands for them all), then the rest.
QString nextOfAll(const ClipboardContent& soFar)
{
    const QString text = Pasteboard::nextTextFormat(soFar);
    if (!text.isEmpty())
        return text;
    for (const QString& type : soFar.offered) {
        if (Pasteboard::isProtocolTarget(type) || Pasteboard::textFormats().contains(type)
            || type == u"COMPOUND_TEXT" || soFar.data.contains(type))
            continue;
        return type;
    }
    return {};
}

} // namespace

void PasteboardSnapshot::take(Pasteboard& pasteboard, QObject* context, Taken done)
{
    pasteboard.read(
        &nextOfAll, context, [done = std::move(done)](const QMimeData* data) { done(of(data)); });
}

PasteboardSnapshot PasteboardSnapshot::of(const QMimeData* data)
{
    PasteboardSnapshot snapshot;
    if (!data)
        return snapshot;
    snapshot.cutShort_ = Pasteboard::wasCutShort(data);
    bool encodedImage = false;
    for (const QString& type : data->formats()) {
        if (type == kQtImage)
            continue;
        const QByteArray bytes = data->data(type);
        // Qt cannot tell an unreadable type from an empty one; neither is worth keeping.
        if (bytes.isEmpty())
            continue;
        encodedImage = encodedImage || type.startsWith(QLatin1String("image/"));
        snapshot.types_.append({type, bytes});
    }
    if (!encodedImage && data->formats().contains(kQtImage))
        snapshot.image_ = qvariant_cast<QImage>(data->imageData());
    return snapshot;
}

void PasteboardSnapshot::restore(Pasteboard& pasteboard) const
{
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : types_)
        data->setData(type, bytes);
    if (!image_.isNull())
        data->setImageData(image_);
    pasteboard.write(data);
}

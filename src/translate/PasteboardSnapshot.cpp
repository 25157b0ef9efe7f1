#include "translate/PasteboardSnapshot.h"

#include "clipboard/Pasteboard.h"

#include <QClipboard>
#include <QMimeData>

namespace
{
// Qt's in-process image form: its data is an image, not bytes.
const QString kQtImage = QStringLiteral("application/x-qt-image");
} // namespace

PasteboardSnapshot PasteboardSnapshot::take(const Pasteboard& pasteboard)
{
    PasteboardSnapshot snapshot;
    const QMimeData* data = pasteboard.clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return snapshot;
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

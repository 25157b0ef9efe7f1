// What leaves the editor: the exported picture, its encodings, the clipboard and files.
#include "capture/CaptureFiles.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AtomicFile.h"
#include "core/BackgroundJob.h"
#include "core/CountText.h"
#include "core/DebugLog.h"
#include "core/KeptWork.h"
#include "core/PrivateTemp.h"
#include "core/TextLookup.h"
#include "imagedoc/AnnotRenderer.h"
#include "imagedoc/EditorDoc.h"
#include "imagedoc/ImageEffects.h"
#include "imagedoc/StripedPng.h"
#include "media/PixelBuffer.h"
#include "platform/HeifImages.h"
#include "platform/PictureFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cmath>

EditorDoc::ImageType EditorDoc::imageTypeForName(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"jpg" || ext == u"jpeg")
        return ImageType::jpeg;
    if (ext == u"heic")
        return ImageType::heic;
    if (ext == u"tif" || ext == u"tiff")
        return ImageType::tiff;
    return ImageType::png;
}

EditorDoc::ExportInputs EditorDoc::exportInputs()
{
    finishErases();
    // Copies share their pixels with the document's; an effect copy still to be made is
    // made by whoever renders.
    return {base_, annots_, pixelated_.image, blurred_.image, backdrop_};
}

std::optional<QImage> EditorDoc::renderFlat(const ExportInputs& inputs)
{
    const auto covers = [&](int style) {
        return std::any_of(inputs.annots.begin(), inputs.annots.end(),
            [style](const Annot& a) { return a.tool == AnnotTool::blur && a.style == style; });
    };
    std::optional<QImage> blurred = inputs.blurred;
    if (!blurred && covers(1))
        blurred = ImageEffects::blurred(inputs.base);
    std::optional<QImage> pixelated = inputs.pixelated;
    if (!pixelated && covers(0))
        pixelated = ImageEffects::pixellate(inputs.base);
    // A picture handed in with a profile of its own is drawn into sRGB, as every copy and
    // file of it is read.
    return AnnotRenderer::flatten(inSrgb(inputs.base), inputs.annots,
        pixelated ? &*pixelated : nullptr, blurred ? &*blurred : nullptr);
}

std::optional<QImage> EditorDoc::renderExport(const ExportInputs& inputs)
{
    const std::optional<QImage> flat = renderFlat(inputs);
    if (!flat)
        return std::nullopt;
    const QImage placed = inputs.backdrop.render(*flat);
    if (placed.isNull())
        return std::nullopt;
    return placed;
}

std::optional<QImage> EditorDoc::exportImage()
{
    return renderExport(exportInputs());
}

std::optional<QByteArray> EditorDoc::encode(
    QImage image, ImageType type, double quality, double scale)
{
    if (image.isNull())
        return std::nullopt;
    if (type == ImageType::heic)
        return encodeHeic(image, quality, scale * 72);
    const int dotsPerMeter = int(std::lround(scale * 72 / 0.0254));
    if (type == ImageType::png && quality < 0) {
        QByteArray png = StripedPng::encode(image, dotsPerMeter);
        if (png.isEmpty())
            return std::nullopt;
        return png;
    }
    // Moved in, so that marking the resolution does not copy pixels the caller still shares.
    QImage marked = std::move(image);
    marked.setDotsPerMeterX(dotsPerMeter);
    marked.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer,
        type == ImageType::jpeg       ? "jpeg"
            : type == ImageType::tiff ? "tiff"
                                      : "png");
    if (type != ImageType::png)
        writer.setQuality(int(std::lround(quality * 100)));
    else if (quality < 0)
        writer.setQuality(80); // Qt's PNG writer takes this as zlib's fastest level
    if (type == ImageType::jpeg && marked.hasAlphaChannel())
        marked = marked.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(marked))
        return std::nullopt;
    return bytes;
}

void EditorDoc::exportImageLater(std::function<void(const QImage&)> done)
{
    if (afterErases([this, done] { exportImageLater(done); }))
        return;
    BackgroundJob<std::optional<QImage>>::run(
        this, [inputs = exportInputs()](JobControl&) { return renderExport(inputs); },
        [done = std::move(done)](std::optional<QImage> picture) {
            if (picture)
                done(*picture);
        });
}

std::optional<QByteArray> EditorDoc::encoded(ImageType type, double quality)
{
    const std::optional<QImage> image = exportImage();
    if (!image)
        return std::nullopt;
    return encode(*image, type, quality, scale_);
}

void EditorDoc::copyImage(bool announce)
{
    copyImageKept(announce, KeptWork::hold(QStringLiteral("copying a picture")));
}

void EditorDoc::copyImageKept(bool announce, KeptWork::Hold kept)
{
    // Held until the copy is in the history: a quit meanwhile finishes it.
    if (afterErases([this, announce, kept] { copyImageKept(announce, kept); }))
        return;
    QPointer<EditorDoc> self(this);
    QPointer<ClipboardStore> history(services_.clips);
    const bool throughHistory = services_.clips != nullptr;
    Pasteboard* pasteboard = &pasteboard_;
    // Drawn and encoded off the GUI thread; the copy is written as it is read back, so
    // the fastest lossless compression serves. Delivered to the application, not the
    // document: a copy asked for is made even when its window closed meanwhile (a quit
    // closes every window); only the word about it needs the document.
    BackgroundJob<std::optional<QByteArray>>::run(
        QCoreApplication::instance(),
        [inputs = exportInputs(), scale = scale_](JobControl&) -> std::optional<QByteArray> {
            const KeptWork::Working working;
            std::optional<QImage> picture = renderExport(inputs);
            if (!picture)
                return std::nullopt;
            return encode(std::move(*picture), ImageType::png, fastPng, scale);
        },
        [self, history, throughHistory, announce, pasteboard, kept](std::optional<QByteArray> png) {
            if (!png)
                return;
            if (!throughHistory) {
                auto* data = new QMimeData;
                data->setData(QStringLiteral("image/png"), *png);
                pasteboard->write(data);
                if (announce && self)
                    emit self->reported(L("Đã sao chép ảnh"));
                return;
            }
            if (!history)
                return;
            // Recorded once by hand, then written back the way the history re-copies
            // its clips, so that the monitor does not record it a second time.
            history->addImage(*png, history,
                [self, history, announce, kept](std::optional<ClipboardStore::StoredImage> stored) {
                    if (!history || !stored)
                        return;
                    ClipItem clip;
                    clip.id = QUuid::createUuid();
                    clip.kind = ClipKind::image;
                    clip.imageFile = stored->fileName;
                    clip.byteSize = stored->byteSize;
                    clip.date = QDateTime::currentDateTimeUtc();
                    clip.sourceAppName = QStringLiteral("Velmoratix");
                    history->add(clip);
                    if (!history->items().isEmpty())
                        history->copyToPasteboard(history->items().first(), false);
                    if (announce && self)
                        emit self->reported(L("Đã sao chép ảnh"));
                });
        });
}

int EditorDoc::savingPercent(qint64 pngBytes, qint64 jpegBytes)
{
    return int(std::max<qint64>(0, 100 - jpegBytes * 100 / std::max<qint64>(pngBytes, 1)));
}

void EditorDoc::copyThroughHistory(
    ClipboardStore* clips, Pasteboard& pasteboard, const ClipItem& clip, QMimeData* direct)
{
    if (!clips) {
        pasteboard.write(direct);
        return;
    }
    delete direct;
    clips->add(clip);
    if (!clips->items().isEmpty())
        clips->copyToPasteboard(clips->items().first(), false);
}

void EditorDoc::compressAndCopy()
{
    compressAndCopyKept(KeptWork::hold(QStringLiteral("compressing a picture")));
}

void EditorDoc::compressAndCopyKept(KeptWork::Hold kept)
{
    if (afterErases([this, kept] { compressAndCopyKept(kept); }))
        return;
    struct Compressed {
        qint64 pngBytes = 0;
        qint64 jpegBytes = 0;
        // Empty when written.
        QString error;
        bool encoded = false;
    };
    const QString path = QDir(picturesFolder()).filePath(L("Ảnh chụp %@.jpg", timestampString()));
    QPointer<EditorDoc> self(this);
    QPointer<ClipboardStore> history(services_.clips);
    const bool throughHistory = services_.clips != nullptr;
    Pasteboard* pasteboard = &pasteboard_;
    // To the application, as a copy goes (see copyImageKept()).
    BackgroundJob<Compressed>::run(
        QCoreApplication::instance(),
        [inputs = exportInputs(), path, scale = scale_, kept](JobControl&) {
            Compressed result;
            const KeptWork::Working working;
            const std::optional<QImage> picture = renderExport(inputs);
            if (!picture)
                return result;
            const std::optional<QByteArray> png = encode(*picture, ImageType::png, 0.9, scale);
            const std::optional<QByteArray> jpeg
                = png ? encode(*picture, ImageType::jpeg, 0.72, scale) : std::nullopt;
            if (!jpeg)
                return result;
            result.encoded = true;
            result.pngBytes = png->size();
            result.jpegBytes = jpeg->size();
            QString error;
            if (!AtomicFile::write(path, *jpeg, AtomicFile::Access::Visible, &error))
                result.error = error;
            return result;
        },
        [self, history, throughHistory, pasteboard, written = services_.pictureWritten, path, kept](
            Compressed result) {
            if (!result.encoded)
                return;
            if (!result.error.isNull()) {
                if (self)
                    emit self->failed(L("Không lưu được: %@", result.error));
                return;
            }
            ClipItem clip;
            clip.id = QUuid::createUuid();
            clip.kind = ClipKind::file;
            clip.filePaths = QStringList{path};
            clip.byteSize = result.jpegBytes;
            clip.date = QDateTime::currentDateTimeUtc();
            clip.sourceAppName = QStringLiteral("Velmoratix");
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(path)});
            if (throughHistory && !history) {
                delete data;
                return;
            }
            copyThroughHistory(history, *pasteboard, clip, data);
            if (written)
                written();
            if (self)
                emit self->reported(
                    L("Đã nén JPG · %@ · nhỏ hơn %@%", dataSizeText(result.jpegBytes),
                        savingPercent(result.pngBytes, result.jpegBytes)));
        });
}

void EditorDoc::copyTextViaOCR()
{
    if (base_.isNull() || afterErases([this] { copyTextViaOCR(); }))
        return;
    // In the private temporary folder: the picture may show anything on the screen.
    const QString path = PrivateTemp::templatePath(QStringLiteral("vx-ocr-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png"));
    emit reported(L("Đang nhận dạng chữ…"));
    auto recognize = services_.recognizeText ? services_.recognizeText
                                             : [](const QString&, OcrHelperProcess::Done done) {
                                                   done({OcrOutcome::Kind::failed, {}});
                                               };
    QPointer<EditorDoc> self(this);
    // Delivered to the application, not the document, so that a document closed in the
    // meantime still has its file deleted.
    BackgroundJob<bool>::run(
        QCoreApplication::instance(),
        [inputs = exportInputs(), path](JobControl&) {
            // A picture that cannot be drawn or written still goes to the reader, whose
            // reading of it fails and is told as a failure, not as a picture without text.
            if (const std::optional<QImage> picture = renderFlat(inputs))
                AtomicFile::write(
                    path, [&picture](QIODevice& out) { return picture->save(&out, "PNG"); });
            return true;
        },
        [self, path, recognize](bool) {
            if (!self) {
                QFile::remove(path);
                return;
            }
            recognize(path, [self, path](const OcrOutcome& outcome) {
                // The file is ours to delete even when the document is gone.
                QFile::remove(path);
                if (!self)
                    return;
                switch (outcome.kind) {
                case OcrOutcome::Kind::timedOut:
                    emit self->reported(L("Nhận dạng chữ mất quá lâu — hãy thử chọn vùng nhỏ hơn"));
                    return;
                case OcrOutcome::Kind::failed:
                    emit self->reported(L("Không nhận dạng được chữ — hãy thử lại"));
                    return;
                case OcrOutcome::Kind::text:
                    break;
                }
                const QString& text = outcome.text;
                if (!text.isEmpty()) {
                    auto* data = new QMimeData;
                    data->setText(text);
                    self->pasteboard_.write(data);
                    if (self->services_.showText)
                        self->services_.showText(text);
                    return;
                }
                emit self->reported(L("Không tìm thấy chữ trong ảnh"));
            });
        });
}

bool EditorDoc::refusedWhileSaving()
{
    if (!saving_)
        return false;
    emit reported(L("Đang lưu %@…", *saving_));
    return true;
}

void EditorDoc::saveTo(const QString& path, std::function<void(const QString& error)> done)
{
    if (refusedWhileSaving())
        return;
    assign(saving_, QFileInfo(path).fileName());
    writePicture(
        path,
        [this, done](const QString& error) {
            assign(saving_, std::nullopt);
            done(error);
        },
        KeptWork::hold(QStringLiteral("saving ") + path, L("Đang lưu %@…", *saving_)));
}

void EditorDoc::writePicture(
    const QString& path, std::function<void(const QString& error)> done, KeptWork::Hold kept)
{
    // Held until the file is written and the caller told: a quit meanwhile finishes it.
    if (afterErases([this, path, done, kept] { writePicture(path, done, kept); }))
        return;
    debugLog(QStringLiteral("editor: saving ") + QFileInfo(path).fileName());
    BackgroundJob<QString>::run(
        this,
        [inputs = exportInputs(), path, scale = scale_, kept](JobControl&) -> QString {
            const KeptWork::Working working;
            const std::optional<QImage> picture = renderExport(inputs);
            const std::optional<QByteArray> bytes
                = picture ? encode(*picture, imageTypeForName(path), 0.9, scale) : std::nullopt;
            if (!bytes)
                return QFileInfo(path).fileName();
            QString error;
            if (!AtomicFile::write(path, *bytes, AtomicFile::Access::Visible, &error))
                return error.isEmpty() ? QFileInfo(path).fileName() : error;
            return QString();
        },
        [done = std::move(done), kept](const QString& error) {
            if (!error.isEmpty())
                debugLog(QStringLiteral("editor: not saved: ") + error);
            if (done)
                done(error);
        });
}

void EditorDoc::saveIntoPictures(std::function<void()> afterSaved)
{
    const QString path = QDir(picturesFolder()).filePath(L("Ảnh chụp %@.png", timestampString()));
    saveTo(path, [this, afterSaved](const QString& error) {
        if (!error.isEmpty()) {
            emit failed(L("Không lưu được: %@", error));
            return;
        }
        if (services_.pictureWritten)
            services_.pictureWritten();
        emit reported(L("Đã lưu vào Ảnh › Velmoratix"));
        afterSaved();
    });
}

void EditorDoc::saveToFolder()
{
    saveIntoPictures([] {});
}

void EditorDoc::copySaveAndClose()
{
    // The copy and the save run side by side: the save's word (a failure above all) must
    // not be covered by the copy's.
    copyImage(false);
    saveIntoPictures([this] { emit closeRequested(); });
}

void EditorDoc::saveAs()
{
    const QString proposed = L(
        "Ảnh chụp %@.png", QDateTime::currentDateTime().toString(L("yyyy-MM-dd 'lúc' HH.mm.ss")));
    if (!services_.chooseSavePath || refusedWhileSaving())
        return;
    const QString path = services_.chooseSavePath(proposed);
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    saveTo(path, [this, name](const QString& error) {
        if (error.isEmpty())
            emit reported(L("Đã lưu %@", name));
        else
            emit failed(L("Không lưu được: %@", error));
    });
}

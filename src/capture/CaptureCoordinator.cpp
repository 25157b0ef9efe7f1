#include "capture/CaptureCoordinator.h"

#include "capture/CaptureBarPanel.h"
#include "capture/CaptureFiles.h"
#include "capture/PinnedImageWindow.h"
#include "clipboard/ClipItem.h"
#include "clipboard/Pasteboard.h"
#include "core/BackgroundJob.h"
#include "core/CountText.h"
#include "core/DebugLog.h"
#include "core/Notifier.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "platform/PictureFiles.h"
#include "translate/TextResultView.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <cmath>

CaptureCoordinator::CaptureCoordinator(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
    refreshRecent();
}

bool CaptureCoordinator::screenCaptureAllowed()
{
    // Any X11 client may read the screen.
    return QGuiApplication::platformName() == QLatin1String("xcb")
        || QGuiApplication::platformName() == QLatin1String("offscreen");
}

void CaptureCoordinator::ensureScreenCaptureAccess()
{
    // Nothing to ask for on X11.
}

bool CaptureCoordinator::passPermissionGate()
{
    if (screenCaptureAllowed())
        return true;
    ensureScreenCaptureAccess();
    services_.notifier.flash(L("Cần quyền Ghi màn hình: Cài đặt hệ thống → Quyền riêng tư → "
                               "Ghi màn hình & âm thanh → bật Velmoratix"));
    return false;
}

QScreen* CaptureCoordinator::screenUnderMouse()
{
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

double CaptureCoordinator::imageScale(double dotsPerInch)
{
    return std::max(1.0, std::round(dotsPerInch / 72.0));
}

void CaptureCoordinator::refreshRecent()
{
    recent_ = recentCaptureFiles({picturesFolder(), moviesFolder()});
    emit recentChanged();
}

void CaptureCoordinator::recentFileGone(const QString& path)
{
    services_.notifier.flash(
        L("Không tìm thấy %@ — tệp đã bị xoá hoặc chuyển đi", QFileInfo(path).fileName()));
    // Later: the tile that was clicked is among those the new list replaces.
    QMetaObject::invokeMethod(this, &CaptureCoordinator::refreshRecent, Qt::QueuedConnection);
}

bool CaptureCoordinator::keptOutOfScreenshots(const QWidget* window)
{
    // The notch with its pills and toasts, the translation popups, the capture bar, the
    // area selectors, pinned pictures, the window of a text just read and tooltips: never
    // documents, which stay where they are.
    if (!window)
        return false;
    return qobject_cast<const FloatingPanel*>(window)
        || qobject_cast<const CaptureBarPanel*>(window)
        || qobject_cast<const SelectionView*>(window)
        || qobject_cast<const PinnedImageWindow*>(window)
        || window->findChild<const TextResultView*>(QString(), Qt::FindDirectChildrenOnly)
        || window->windowType() == Qt::ToolTip;
}

void CaptureCoordinator::withOwnWindowsHidden(
    std::function<void()> grab, std::function<void()> then)
{
    QList<QPointer<QWidget>> hidden;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (keptOutOfScreenshots(window) && window->isVisible() && !window->isMinimized()) {
            hidden.append(window);
            window->hide();
        }
    }
    // The windows come back before anything else happens, so that what follows (a new
    // selection ending a running one) decides what stays on the screen.
    auto run = [hidden, grab = std::move(grab), then = std::move(then)] {
        grab();
        for (const QPointer<QWidget>& window : hidden) {
            if (window)
                window->show();
        }
        then();
    };
    if (hidden.isEmpty()) {
        QTimer::singleShot(0, this, run);
        return;
    }
    // The windows under ours repaint once they are uncovered.
    QGuiApplication::sync();
    QTimer::singleShot(kUncoverDelayMs, this, run);
}

void CaptureCoordinator::frozenScreens(std::function<void(const FrozenScreens&)> done)
{
    auto frozen = std::make_shared<FrozenScreens>();
    QPointer<CaptureCoordinator> weak(this);
    withOwnWindowsHidden(
        [weak, frozen] {
            if (!weak)
                return;
            for (QScreen* screen : QGuiApplication::screens()) {
                const Screenshot shot = weak->services_.screenshot(screen);
                if (shot.ok())
                    frozen->insert(screen, shot.image);
            }
        },
        [weak, frozen, done = std::move(done)] {
            if (weak)
                done(*frozen);
        });
}

void CaptureCoordinator::captureArea(QuickAction mode)
{
    QPointer<CaptureCoordinator> weak(this);
    frozenScreens([weak, mode](const FrozenScreens& frozen) {
        if (!weak)
            return;
        if (frozen.isEmpty()) {
            weak->services_.notifier.flash(L("Không chụp được màn hình"));
            return;
        }
        AreaSelector::begin(L("Kéo để chọn vùng chụp · Space: cả màn hình · Esc: huỷ"), frozen,
            [weak, mode](const std::optional<AreaSelection>& result) {
                if (weak)
                    weak->finishAreaCapture(result, mode);
            });
    });
}

void CaptureCoordinator::finishAreaCapture(
    const std::optional<AreaSelection>& result, QuickAction mode)
{
    if (!result || result->frozen.isNull() || !result->screen)
        return;
    const QImage cropped = cropScreenshot(result->frozen, result->screen->geometry(), result->rect);
    if (cropped.isNull())
        return;
    openEditor(cropped, mode, result->screen->devicePixelRatio());
}

void CaptureCoordinator::captureFullScreen()
{
    if (!passPermissionGate())
        return;
    QPointer<QScreen> screen = screenUnderMouse();
    auto shot = std::make_shared<Screenshot>();
    QPointer<CaptureCoordinator> weak(this);
    withOwnWindowsHidden(
        [weak, screen, shot] {
            if (weak)
                *shot = screen ? weak->services_.screenshot(screen)
                               : Screenshot{QImage(), L("Không tìm thấy màn hình")};
        },
        [weak, screen, shot] {
            if (!weak)
                return;
            if (!shot->ok()) {
                weak->services_.notifier.flash(L("Không chụp được: %@", shot->error));
                return;
            }
            QImage image = shot->image;
            image.setDevicePixelRatio(1.0);
            weak->openEditor(image, QuickAction::none, screen ? screen->devicePixelRatio() : 1.0);
        });
}

void CaptureCoordinator::captureText()
{
    QPointer<CaptureCoordinator> weak(this);
    frozenScreens([weak](const FrozenScreens& frozen) {
        if (!weak)
            return;
        // Without any screenshot the selector still shows; an area then gives nothing.
        AreaSelector::begin(L("Chọn vùng có chữ để sao chép · Esc: huỷ"), frozen,
            [weak](const std::optional<AreaSelection>& result) {
                if (weak)
                    weak->recognizeRegion(result);
            });
    });
}

void CaptureCoordinator::recognizeRegion(const std::optional<AreaSelection>& result)
{
    if (!result || result->frozen.isNull() || !result->screen)
        return;
    const QImage cropped = cropScreenshot(result->frozen, result->screen->geometry(), result->rect);
    if (cropped.isNull())
        return;
    // Private to this user, and removed whatever the recogniser makes of it.
    std::shared_ptr<QTemporaryFile> file(
        services_.temporaryImage ? services_.temporaryImage().release() : nullptr);
    if (!file) {
        finishTextCapture({OcrOutcome::Kind::failed, {}});
        return;
    }
    // Encoding and writing the picture are the worker's; the file object stays here.
    const QString path = file->fileName();
    file->close();
    QPointer<CaptureCoordinator> weak(this);
    BackgroundJob<bool>::run(
        this,
        [path, cropped](JobControl&) {
            QFile out(path);
            return out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && cropped.save(&out, "PNG");
        },
        [weak, file, path](bool written) {
            if (!weak)
                return;
            // A picture that could not be written was never read: that is a failure, not
            // an area without text.
            if (!written) {
                file->remove();
                weak->finishTextCapture({OcrOutcome::Kind::failed, {}});
                return;
            }
            weak->services_.notifier.flash(L("Đang nhận dạng chữ…"));
            weak->services_.recognize(path, [weak, file](const OcrOutcome& outcome) mutable {
                file->remove();
                file.reset();
                if (weak)
                    weak->finishTextCapture(outcome);
            });
        });
}

void CaptureCoordinator::finishTextCapture(const OcrOutcome& outcome)
{
    // A reading cut short found nothing only for want of time: the user is told so.
    if (outcome.kind == OcrOutcome::Kind::timedOut) {
        services_.notifier.flash(L("Nhận dạng chữ mất quá lâu — hãy thử chọn vùng nhỏ hơn"));
        return;
    }
    if (outcome.kind == OcrOutcome::Kind::failed) {
        services_.notifier.flash(L("Không nhận dạng được chữ — hãy thử lại"));
        return;
    }
    // Only an empty reading is "nothing found"; a text of spaces is still copied.
    const QString& text = outcome.text;
    if (text.isEmpty()) {
        services_.notifier.flash(L("Không tìm thấy chữ trong vùng đã chọn"));
        return;
    }
    auto* data = new QMimeData;
    data->setText(text);
    services_.pasteboard.write(data);
    TextResultView* view = showTextResult(text, services_.pasteboard);
    emit textWindowOpened(view);
}

bool CaptureCoordinator::isMovie(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mp4") || suffix == QLatin1String("mov")
        || suffix == QLatin1String("m4v");
}

namespace
{
// The pictures the open dialogs offer: what Qt reads here, TGA and HEIC.
constexpr const char* kPictureGlobs
    = "*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp *.heic *.ico *.icns *.tga *.ppm "
      "*.pgm *.pbm *.xpm *.xbm *.wbmp *.svg";
} // namespace

QString CaptureCoordinator::imageFilter()
{
    return QStringLiteral("%1 (%2)").arg(L("Hình ảnh"), QLatin1String(kPictureGlobs));
}

QString CaptureCoordinator::imageOrVideoFilter()
{
    // Named for both kinds it lists.
    return QStringLiteral("%1 / %2 (%3 *.mp4 *.mov *.m4v *.MP4 *.MOV *.M4V)")
        .arg(L("Hình ảnh"), L("Video"), QLatin1String(kPictureGlobs));
}

void CaptureCoordinator::openImageOrVideo(const QString& path)
{
    if (isMovie(path)) {
        if (services_.openVideo)
            services_.openVideo(path);
        return;
    }
    openImage(path);
}

CaptureCoordinator::PictureFile CaptureCoordinator::readPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The name counts where the bytes do not say what they are (a TGA).
    OpenedPicture opened = openPicture(file.readAll(), kLargestPicturePixels, path);
    opened.image.setDevicePixelRatio(1.0);
    return PictureFile{std::move(opened.image), opened.dotsPerInch, opened.tooLarge};
}

void CaptureCoordinator::openImage(const QString& path)
{
    BackgroundJob<PictureFile>::run(
        this, [path](JobControl&) { return readPicture(path); },
        [this, path](PictureFile opened) {
            if (opened.image.isNull()) {
                // Said aloud: a file the editor cannot take is not handed on in silence.
                const QString name = TextCharacters::markedName(QFileInfo(path).fileName());
                services_.notifier.flash(opened.tooLarge.isValid()
                        ? L("Ảnh %@ quá lớn để mở (%@ × %@ điểm ảnh).", name,
                            QString::number(opened.tooLarge.width()),
                            QString::number(opened.tooLarge.height()))
                        : L("Không mở được %@: tệp hỏng hoặc không phải là ảnh.", name));
                return;
            }
            openEditor(opened.image, QuickAction::none, imageScale(opened.dotsPerInch));
        });
}

void CaptureCoordinator::openEditor(const QImage& image, QuickAction mode, double scale)
{
    lastHandOff_ = EditorHandOff{image, mode, scale};
    debugLog(QStringLiteral("editor <- %1x%2 mode %3 scale %4")
                 .arg(image.width())
                 .arg(image.height())
                 .arg(int(mode))
                 .arg(scale));
    if (services_.openEditor)
        services_.openEditor(image, mode, scale);
}

void CaptureCoordinator::toggleRecording(bool area)
{
    const Services::Recorder& recorder = services_.recorder;
    if (!recorder.isRecording || !recorder.start || !recorder.stop)
        return;
    // A second request while recording stops it, whatever the permission says now.
    if (recorder.isRecording()) {
        stopRecording();
        return;
    }
    if (!passPermissionGate())
        return;
    if (!area) {
        if (QScreen* screen = screenUnderMouse())
            recorder.start(screen, std::nullopt, true);
        return;
    }
    QPointer<CaptureCoordinator> weak(this);
    const auto select = [weak](const FrozenScreens& frozen) {
        if (!weak)
            return;
        AreaSelector::begin(L("Kéo để chọn vùng quay · Space: cả màn hình · Esc: huỷ"), frozen,
            [weak](const std::optional<AreaSelection>& result) {
                if (weak && result && result->screen)
                    weak->startRecording(result->screen, result->rect.toAlignedRect());
            });
    };
    // With a compositor the live screens show through the dimming while choosing; without
    // one the dimming would be black, so the user chooses on frozen pictures (or, when
    // none could be taken, on the live screens all the same).
    if (!services_.hasCompositor || services_.hasCompositor())
        select({});
    else
        frozenScreens(select);
}

void CaptureCoordinator::startRecording(QScreen* screen, const QRect& rect)
{
    // A selection the size of the screen (Space, or a drag over all of it) records the
    // screen itself.
    const bool whole = rect.size() == screen->geometry().size();
    services_.recorder.start(screen, whole ? std::nullopt : std::optional<QRect>(rect), true);
}

void CaptureCoordinator::stopRecording()
{
    if (services_.recorder.stop)
        services_.recorder.stop();
}

void CaptureCoordinator::stopRecordingTask()
{
    QTimer::singleShot(0, this, &CaptureCoordinator::stopRecording);
}

void CaptureCoordinator::recordingFinished(const QString& path)
{
    const qint64 size = fileRecording(path);
    services_.notifier.flash(L("Đã lưu video · %@", dataSizeText(size)));
    if (services_.openVideo)
        services_.openVideo(path);
}

qint64 CaptureCoordinator::fileRecording(const QString& path)
{
    const QFileInfo file(path);
    // An unreadable size files the clip all the same, as 0 bytes.
    const qint64 size = file.exists() ? file.size() : 0;
    ClipItem clip;
    clip.id = QUuid::createUuid();
    clip.kind = ClipKind::file;
    clip.filePaths = QStringList{path};
    clip.title = file.completeBaseName();
    clip.sourceAppName = QStringLiteral("Velmoratix");
    clip.date = QDateTime::currentDateTime();
    clip.byteSize = size;
    clip.copyCount = 1;
    if (services_.addClip)
        services_.addClip(clip);
    refreshRecent();
    return size;
}

#include "video/VideoSaving.h"

#include "clipboard/ClipboardStore.h"
#include "core/CountText.h"
#include "core/TextLookup.h"
#include "platform/Workspace.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QUrl>

namespace
{
QString extension(ExportFormat format)
{
    return rawValue(format);
}

// The looked-up name pattern as a file name, its own extension replaced by the format's.
QString withExtension(const QString& name, ExportFormat format)
{
    const int dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + u'.' + extension(format);
}
} // namespace

VideoSaving::VideoSaving(VideoDoc& doc, VideoExport& exporter, Services services, QObject* parent)
    : QObject(parent)
    , doc_(doc)
    , exporter_(exporter)
    , services_(std::move(services))
{
}

VideoSaving::Services VideoSaving::desktopServices()
{
    Services s;
    s.addClip = [](const ClipItem& clip) { ClipboardStore::shared().add(clip); };
    s.copyFile = [](const QString& path) {
        // The history's own entry for the file, when it has one, is moved to the top
        // rather than recorded a second time.
        ClipboardStore& store = ClipboardStore::shared();
        ClipItem clip = fileClip(path);
        for (const ClipItem& item : store.items()) {
            if (item.hasSameKey(clip)) {
                clip = item;
                break;
            }
        }
        store.copyToPasteboard(clip, false);
    };
    s.reveal = [](const QString& path) { Workspace::shared().revealFile(path); };
    s.refreshRecent = [] {};
    s.close = [] {};
    return s;
}

QString VideoSaving::editedFilePath(const QString& source, ExportFormat format)
{
    const QFileInfo info(source);
    const QDir folder = info.absoluteDir();
    const QString base = info.completeBaseName();
    QString candidate = folder.filePath(withExtension(L("%@ (đã sửa).mp4", base), format));
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = folder.filePath(withExtension(L("%@ (đã sửa %@).mp4", base, n), format));
    return candidate;
}

ClipItem VideoSaving::fileClip(const QString& path)
{
    const QFileInfo info(path);
    ClipItem clip;
    clip.id = QUuid::createUuid();
    clip.kind = ClipKind::file;
    clip.filePaths = QStringList{info.absoluteFilePath()};
    clip.title = info.completeBaseName();
    clip.sourceAppName = QStringLiteral("Velmoratix");
    clip.date = QDateTime::currentDateTime();
    clip.byteSize = info.exists() ? info.size() : 0;
    return clip;
}

void VideoSaving::exportTo(const QString& path, Saved done)
{
    QPointer<VideoSaving> self(this);
    const bool started
        = exporter_.start(path, doc_.format(), [self, path, done = std::move(done)](bool ok) {
              if (!self)
                  return;
              if (ok)
                  self->showSaved(path);
              if (done)
                  done(ok ? std::optional<QString>(path) : std::nullopt);
          });
    // A refusal while another export runs answers as a failure, without a message.
    if (!started && done)
        done(std::nullopt);
}

void VideoSaving::save(Saved done)
{
    if (!doc_.hasEdits() && doc_.format() == ExportFormat::mp4) {
        doc_.report(L("Chưa có thay đổi · video gốc đã được lưu"));
        if (done)
            done(doc_.path());
        return;
    }
    if (exporter_.exporting()) {
        if (done)
            done(std::nullopt);
        return;
    }
    exportTo(editedFilePath(doc_.path(), doc_.format()), std::move(done));
}

void VideoSaving::saveAs()
{
    doc_.pause();
    if (exporter_.exporting() || !services_.chooseFile)
        return;
    const QString suggested = editedFilePath(doc_.path(), doc_.format());
    const std::optional<QString> chosen = services_.chooseFile(
        QFileInfo(doc_.path()).absolutePath(), QFileInfo(suggested).fileName(), doc_.format());
    if (!chosen || chosen->isEmpty())
        return;
    exportTo(*chosen, {});
}

void VideoSaving::copyFileToPasteboard()
{
    QPointer<VideoSaving> self(this);
    save([self](std::optional<QString> path) {
        if (!self || !path)
            return;
        self->services_.copyFile(*path);
        self->doc_.report(L("Đã sao chép tệp video · dán vào trình quản lý tệp, chat, email…"));
    });
}

void VideoSaving::saveAndClose()
{
    if (!doc_.hasEdits()) {
        services_.close();
        return;
    }
    QPointer<VideoSaving> self(this);
    save([self](std::optional<QString> path) {
        if (!self || !path)
            return;
        self->services_.reveal(*path);
        self->services_.close();
    });
}

void VideoSaving::showSaved(const QString& path)
{
    const ClipItem clip = fileClip(path);
    services_.addClip(clip);
    services_.refreshRecent();
    doc_.report(L("Đã lưu %@ · %@", QFileInfo(path).fileName(), dataSizeText(clip.byteSize)));
}

#include "video/VideoAssetLoader.h"

#include "core/BackgroundJob.h"
#include "core/DebugLog.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "media/ThumbnailExtractor.h"
#include "media/VideoProbe.h"
#include "media/WaveformExtractor.h"
#include "video/ClickLog.h"
#include "video/TimeTexts.h"
#include "video/VideoDoc.h"

#include <QFileInfo>

namespace
{
std::filesystem::path fileOf(const VideoDoc& doc)
{
    return std::filesystem::path(doc.path().toStdString());
}

// What a job asks to learn whether it was called off.
std::function<bool()> stopFor(JobControl& control)
{
    return [&control] { return control.isCancelled(); };
}

void loadStrips(VideoDoc& doc, double duration, bool sound, QThreadPool* pool)
{
    VideoDoc* receiver = &doc;
    const auto file = fileOf(doc);
    // A long movie takes seconds to read: the reads end early when the document goes or
    // the program quits.
    debugLog(QStringLiteral("video thumbnails: ") + QFileInfo(doc.path()).fileName());
    if (duration > 0) {
        doc.loading().add(BackgroundJob<std::vector<QImage>>::run(
            receiver,
            [file, duration](JobControl& control) {
                return extractThumbnails(file, duration, VideoAssetLoader::kThumbnailCount,
                    VideoAssetLoader::kThumbnailSide, stopFor(control));
            },
            [receiver](std::vector<QImage> thumbs) { receiver->setThumbs(std::move(thumbs)); }, {},
            pool));
    }
    if (sound) {
        doc.loading().add(BackgroundJob<std::vector<float>>::run(
            receiver,
            [file](JobControl& control) {
                return extractWaveform(file, VideoAssetLoader::kWaveBins, stopFor(control));
            },
            [receiver](std::vector<float> wave) { receiver->setWave(std::move(wave)); }, {}, pool));
    }
}
} // namespace

namespace
{
struct FirstLook {
    std::optional<VideoInfo> info;
    std::vector<ClickEvent> clicks;
    bool clicksUnreadable = false;
};
} // namespace

void VideoAssetLoader::load(VideoDoc& doc, const QString& dataFolder, QThreadPool* pool)
{
    VideoDoc* receiver = &doc;
    const auto file = fileOf(doc);
    // The delivery runs only while the document exists (BackgroundJob checks it).
    doc.loading().add(BackgroundJob<FirstLook>::run(
        receiver,
        [file, path = doc.path(), dataFolder](JobControl&) {
            FirstLook look{probeVideo(file), {}};
            look.clicks = findClickLog(
                path, dataFolder, look.info ? look.info->duration : 0, &look.clicksUnreadable);
            return look;
        },
        [receiver, pool](FirstLook look) {
            // Damaged files, random bytes, sound or subtitles alone: nothing to edit.
            // A refusal goes to a toast short of room, which shortens a marked name; the
            // editor's own messages have the room for it whole.
            const QString name = QFileInfo(receiver->path()).fileName();
            const QString refused = TextCharacters::markedName(name);
            if (!look.info || look.info->duration <= 0) {
                emit receiver->unreadable(
                    L("Không mở được %@: tệp hỏng hoặc không phải là video.", refused));
                return;
            }
            if (!look.info->hasVideo) {
                emit receiver->unreadable(L("%@ không có hình để sửa.", refused));
                return;
            }
            VideoInfo found = *look.info;
            // A movie cut short of its index is edited as far as its pictures go, and the
            // user hears why it is shorter than it says.
            if (found.cutAt && *found.cutAt < found.duration) {
                receiver->report(L("%@ bị cắt cụt: chỉ còn %@ đầu của video.", name,
                    formatTimeTenths(*found.cutAt)));
                found.duration = *found.cutAt;
                if (found.duration <= 0) {
                    emit receiver->unreadable(
                        L("Không mở được %@: tệp hỏng hoặc không phải là video.", refused));
                    return;
                }
            }
            receiver->setDuration(found.duration);
            receiver->assignEnd(found.duration);
            if (found.hasVideo)
                receiver->setPixelSize(QSize(found.width, found.height));
            receiver->setHasAudio(found.hasAudio);
            receiver->startHistory();
            receiver->setClicks(std::move(look.clicks));
            // Zooms made at load time are the first undoable change.
            if (!receiver->clicks().empty() && receiver->segments().empty())
                receiver->autoZoomFromClicks(false);
            // The zooms a user expects from the clicks are missing: say why.
            if (look.clicksUnreadable)
                receiver->report(L("Không đọc được các cú nhấp đã ghi của %@; video không có "
                                   "thu phóng tự động.",
                    name));
            loadStrips(*receiver, found.duration, found.hasAudio, pool);
        },
        {}, pool));
}

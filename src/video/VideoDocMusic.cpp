#include "core/BackgroundJob.h"
#include "core/TextLookup.h"
#include "video/VideoDoc.h"

#include <QFileInfo>

void VideoDoc::setMusicSource(std::shared_ptr<MusicSource> source, QThreadPool* pool)
{
    musicSource_ = std::move(source);
    musicPool_ = pool;
}

void VideoDoc::setMusic(const QString& path)
{
    // The name without its last extension: "Intro theme.final.mp3" shows "Intro theme.final".
    const QString name = QFileInfo(path).completeBaseName();
    const QString refused = L("Không dùng được %@ làm nhạc: tệp không phải là âm thanh.", name);
    std::unique_ptr<MediaPlayer> player = musicSource_ ? musicSource_->player(path) : nullptr;
    // A file with no sound to play is refused at once, and the music set before stays.
    if (musicSource_ && !player) {
        report(refused);
        return;
    }
    if (musicPlayer_)
        musicPlayer_->pause();
    musicPath_ = path;
    musicPlayer_ = std::move(player);
    musicWave_.clear();
    emit panelWanted(SidePanel::audio);
    const quint64 load = ++musicLoads_;
    if (musicSource_) {
        std::shared_ptr<MusicSource> source = musicSource_;
        loading_.add(BackgroundJob<MusicSource::Info>::run(
            this,
            [source, path](JobControl& control) {
                return source->load(path, [&control] { return control.isCancelled(); });
            },
            [this, load, refused](MusicSource::Info info) {
                // Another file was chosen, or the music removed, while this one loaded:
                // neither its length nor its peaks belong to the music now set.
                if (load != musicLoads_)
                    return;
                // Sound that lasts no time at all would be left out of the movie anyway.
                if (info.duration <= 0) {
                    removeMusic();
                    report(refused);
                    return;
                }
                musicDuration_ = info.duration;
                musicWave_ = std::move(info.wave);
                emit changed();
            },
            {}, musicPool_));
    }
    report(L("Đã thêm nhạc: %@", name));
    emit changed();
}

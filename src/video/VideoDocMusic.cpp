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
    if (musicPlayer_)
        musicPlayer_->pause();
    musicPath_ = path;
    musicPlayer_ = musicSource_ ? musicSource_->player(path) : nullptr;
    musicWave_.clear();
    emit panelWanted(SidePanel::audio);
    const quint64 load = ++musicLoads_;
    if (musicSource_) {
        std::shared_ptr<MusicSource> source = musicSource_;
        BackgroundJob<MusicSource::Info>::run(
            this, [source, path](JobControl&) { return source->load(path); },
            [this, load](MusicSource::Info info) {
                // Another file was chosen, or the music removed, while this one loaded:
                // neither its length nor its peaks belong to the music now set.
                if (load != musicLoads_)
                    return;
                musicDuration_ = info.duration;
                musicWave_ = std::move(info.wave);
                emit changed();
            },
            {}, musicPool_);
    }
    // The name without its last extension: "Intro theme.final.mp3" shows "Intro theme.final".
    report(L("Đã thêm nhạc: %@", QFileInfo(path).completeBaseName()));
    emit changed();
}

#include "media/SoundMixer.h"

#include "media/SoundTrackFeed.h"

#include <algorithm>
#include <cstring>

SoundMixer::SoundMixer(QObject* parent)
    : QIODevice(parent)
{
    // Unbuffered: a buffer inside the device would keep playing sound from before a seek.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void SoundMixer::add(std::shared_ptr<SoundTrackFeed> track)
{
    std::lock_guard guard(lock_);
    if (std::find(tracks_.begin(), tracks_.end(), track) == tracks_.end())
        tracks_.push_back(std::move(track));
}

void SoundMixer::remove(const SoundTrackFeed* track)
{
    std::lock_guard guard(lock_);
    std::erase_if(tracks_, [&](const auto& t) { return t.get() == track; });
}

bool SoundMixer::anyActive() const
{
    std::lock_guard guard(lock_);
    return std::any_of(tracks_.begin(), tracks_.end(), [](const auto& t) { return t->active(); });
}

qint64 SoundMixer::bytesAvailable() const
{
    // A live stream: there is always more, silence when nothing plays.
    return 4096 * kChannels * qint64(sizeof(float)) + QIODevice::bytesAvailable();
}

qint64 SoundMixer::readData(char* data, qint64 maxSize)
{
    const int frames = int(maxSize / (kChannels * qint64(sizeof(float))));
    auto* out = reinterpret_cast<float*>(data);
    std::fill_n(out, size_t(frames) * kChannels, 0.0f);
    std::lock_guard guard(lock_);
    scratch_.resize(size_t(frames));
    for (const auto& track : tracks_) {
        const int got = track->take(scratch_.data(), frames);
        const float volume = track->volume.load();
        for (int i = 0; i < got; ++i) {
            const float v = scratch_[size_t(i)] * volume;
            out[i * kChannels] += v;
            out[i * kChannels + 1] += v;
        }
    }
    for (int i = 0; i < frames * kChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    return qint64(frames) * kChannels * qint64(sizeof(float));
}

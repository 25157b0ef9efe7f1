#pragma once

#include "video/MediaPlayer.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// How a document gets at a background music file: a player for it, and its length and
// peaks, read off the main thread.
class MusicSource
{
public:
    struct Info {
        // Seconds; 0 when the file cannot be read as sound.
        double duration = 0;
        std::vector<float> wave;
    };

    virtual ~MusicSource() = default;
    // Nothing when the file cannot be played.
    virtual std::unique_ptr<MediaPlayer> player(const QString& path) = 0;
    // Runs on a pool thread; may give up early, with nothing, once `stopped` holds.
    virtual Info load(const QString& path, const std::function<bool()>& stopped) = 0;
};

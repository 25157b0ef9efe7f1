#pragma once

// Encodes pictures with x264 and sound with AAC (48 kHz stereo) into an MPEG-4 or
// QuickTime file whose index sits before the media, so players can start while the file
// is still arriving. Used only inside the media module.

#include "media/Muxer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct MovieFormat {
    int width = 0;
    int height = 0;
    AVRational frameRate{30, 1};
    // QuickTime movie instead of MPEG-4.
    bool quickTime = false;
    bool sound = false;
    // The sound's AAC rate, in bits a second.
    int64_t soundBitRate = 192000;
    // x264's constant rate factor and speed preset.
    int crf = 18;
    const char* preset = "veryfast";
    // Encoder threads; 0 lets x264 choose.
    int threads = 0;
    // Asked as the file is written, and while finish() moves the index to the front: true
    // makes the writing fail at once.
    std::function<bool()> stopped;
};

class MovieWriter
{
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // Nothing, with the reason in `error` (and what it says of the file in `why`), when the
    // file or an encoder cannot be set up.
    static std::unique_ptr<MovieWriter> create(const std::filesystem::path& path,
        const MovieFormat& format, std::string* error, FileFailure* why = nullptr);
    // Pictures alone, encoded as create() encodes them, whose packets go to `to` (timed in
    // frames of the format's rate) instead of a file: a later stretch of a movie, encoded
    // beside the one before it.
    static std::unique_ptr<MovieWriter> createDiverted(
        const MovieFormat& format, std::function<bool(AVPacket*)> to, std::string* error);
    ~MovieWriter();

    // Whether the pictures of `other` may go on in this writer's stream as they are: both
    // encoders give the same stream set-up.
    bool continuesWith(const MovieWriter& other) const;

    // A picture, YUV 4:2:0 at the format's size, shown from frame `frame` (counted at the
    // format's rate) until the next one; frames only increase. A picture held on screen
    // is written once, when it first shows.
    bool writePicture(AVFrame* picture, int64_t frame);
    // The next `frames` interleaved stereo frames.
    bool writeSound(const float* samples, int64_t frames);
    // Flushes the picture encoder, the last picture staying on screen until frame
    // `endFrame` (at least for its own frame); the pictures that follow come from another
    // encoder through writeEncoded().
    bool endPictures(int64_t endFrame = AV_NOPTS_VALUE);
    // A packet of a writer this one continuesWith(), timed in frames of the format's rate;
    // its pictures follow all those written so far.
    bool writeEncoded(AVPacket* packet);
    // Flushes both encoders and writes the index; pictures not ended yet end one frame
    // after the last.
    bool finish();
    // Why the last call failed.
    const std::string& error() const { return error_; }
    // What the failures so far say of the file.
    const FileFailure& fileFailure() const { return muxer_->fileFailure(); }

private:
    MovieWriter() = default;
    bool noteFailure();

    std::unique_ptr<Muxer> muxer_;
    std::unique_ptr<VideoEncoder> video_;
    std::unique_ptr<AudioEncoder> audio_;
    AVRational frameTime_{1, 30};
    bool diverted_ = false;
    bool picturesEnded_ = false;
    bool finished_ = false;
    std::string error_;
};

#pragma once

// The picture stream of a movie file, decoded frame by frame. Used only inside the media
// module, whose FFmpeg code shares it; other modules see VideoProbe and the converters.

#include "media/FFmpegHandles.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

// Clockwise degrees (0, 90, 180 or 270) a stream's display matrix turns its picture.
int displayRotation(const AVStream* stream);
// The stream's display matrix, or null when it has none.
const int32_t* displayMatrix(const AVStream* stream);

// Whether an H.264 access unit holds pictures that no other picture refers to, and so can
// be left out of decoding altogether. `lengthSize` is the size of the length before each
// unit (1, 2 or 4, as the file's decoder configuration says), or 0 for start codes. Anything
// it cannot read counts as needed.
bool h264Disposable(const uint8_t* data, int size, int lengthSize);
// How many slices an H.264 access unit holds (read as h264Disposable reads it); 0 when it
// cannot be read.
int h264SliceCount(const uint8_t* data, int size, int lengthSize);

// Where the file's timeline starts, in `stream`'s time base: the earliest start of its
// picture and sound streams, as players line them up. Every stream of the file is timed
// from there, so a picture stream that starts after the sound stays in step with it. For
// the stream that starts first this is its own start; 0 when the stream's start is unknown.
int64_t timelineOrigin(const AVFormatContext* input, const AVStream* stream);

// How the decoder's threads share the work.
enum class DecodeSharing {
    // A picture each, as the decoder chooses.
    pictures,
    // Where the stream's pictures are cut into slices, enough for the machine, the threads
    // share each picture's slices instead: the same pictures for less work, as no thread
    // waits on the picture another one is decoding. Otherwise a picture each.
    slicesWhereCut,
};

class VideoDecoder
{
public:
    // `threads` 0 lets the decoder choose.
    static std::unique_ptr<VideoDecoder> open(const std::filesystem::path& path, int threads = 0,
        DecodeSharing sharing = DecodeSharing::pictures);

    AVFormatContext* input() const { return input_.get(); }
    AVStream* stream() const { return input_->streams[stream_]; }
    AVCodecContext* codec() const { return codec_.get(); }
    int rotation() const { return displayRotation(stream()); }

    // The next picture, valid until the next call; null at the end or on an error.
    // Packets of the other streams go to `other` when given.
    AVFrame* next(const std::function<bool(AVPacket*)>& other = {});
    bool failed() const { return failed_; }
    // Moves to the key frame at or before `seconds`; the next picture comes from there.
    bool seek(double seconds);
    // A decoded picture's time in seconds from the start of the file.
    double seconds(const AVFrame* frame) const;
    // The start of the file's timeline in the stream's time base (see timelineOrigin).
    int64_t origin() const { return origin_; }
    // When the stream's first picture is due, in seconds from the start of the file:
    // above 0 when the sound starts first.
    double firstTime() const;
    // Pictures that nothing else refers to and that are shown before `seconds` are not
    // decoded at all: a seek gets to its time faster. Minus infinity decodes everything.
    void skipUnreferencedBefore(double seconds) { skipBefore_ = seconds; }
    // Packets of such pictures left out so far without reaching the decoder.
    long long passedOver() const { return passedOver_; }
    // The H.264 unit length size h264Disposable() reads this stream's packets with (0 for
    // start codes), or -1 for a stream of another kind.
    int unitLengthSize() const { return lengthSize_; }

private:
    ff::InputContext input_;
    ff::CodecContext codec_;
    ff::Frame frame_{av_frame_alloc()};
    ff::Packet packet_{av_packet_alloc()};
    int stream_ = -1;
    int64_t origin_ = 0;
    // H.264 unit length size (0: start codes), or -1 where pictures are not read here.
    int lengthSize_ = -1;
    long long passedOver_ = 0;
    bool draining_ = false;
    bool failed_ = false;
    double skipBefore_ = -std::numeric_limits<double>::infinity();
};

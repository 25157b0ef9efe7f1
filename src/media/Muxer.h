#pragma once

// One output file and the encoders that feed it: the container with its streams, packets
// written interleaved, the trailer, and the reason of the first failure. Every writer of
// the media code (sound files, movies, recordings, GIFs, re-encodes and remuxes) goes
// through these.

#include "media/FFmpegHandles.h"
#include "media/FileFailure.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using MuxOptions = std::vector<std::pair<std::string, std::string>>;

class Muxer
{
public:
    // A container for `path`, by FFmpeg's name for it (`format`), or by the path's
    // extension when `format` is null. The file itself is opened by open(). Nothing, with
    // the reason in `error`, when FFmpeg has no such container.
    static std::unique_ptr<Muxer> create(
        const std::filesystem::path& path, const char* format, std::string* error);
    static std::unique_ptr<Muxer> create(
        const std::filesystem::path& path, const AVOutputFormat* format, std::string* error);

    AVFormatContext* context() const { return out_.get(); }
    // Whether the encoders must put their set-up in the stream header.
    bool wantsGlobalHeader() const;
    // A stream for the packets of an opened encoder, in its time base.
    AVStream* addStream(const AVCodecContext* encoder);
    // A stream for packets copied from another file as they are.
    AVStream* copyStream(const AVCodecParameters* parameters, AVRational timeBase);
    // A stream for the packets of `from`, copied as they are, shown turned as it is.
    AVStream* copyStream(const AVStream* from);

    // Asked before each read and write of the file from open() on, the container's own
    // rewrites in finish() among them: true makes them fail. Set before open().
    void stopWhen(std::function<bool()> stopped) { stopped_ = std::move(stopped); }
    // Opens the file and writes the header, with the container's `options`.
    bool open(const MuxOptions& options = {});
    bool isOpen() const { return opened_; }
    // Writes a packet already timed in `stream`'s time base, interleaved with the others.
    bool write(AVPacket* packet, const AVStream* stream);
    // Writes a packet timed in `from`, moving it to `stream`'s time base.
    bool write(AVPacket* packet, AVRational from, const AVStream* stream);
    // Writes a packet of another encoder set up as the one of `stream`, which takes the
    // stream on where its packets end: a decoding time that falls at or before the last
    // one written is moved just after it, as the pictures' display times allow.
    bool writeFollowing(AVPacket* packet, AVRational from, const AVStream* stream);
    // Hands every packet to `to` instead, in its stream's time base; the file is then never
    // opened. For pictures encoded ahead of their turn, to be copied into another file.
    void divert(std::function<bool(AVPacket*)> to) { divert_ = std::move(to); }
    // Writes the trailer and closes the file.
    bool finish();

    const std::string& path() const { return path_; }
    // Why the last failed call failed.
    const std::string& error() const { return error_; }
    // What the failures so far say of the file itself: a transfer interrupted by
    // stopWhen() counts as stopped.
    const FileFailure& fileFailure() const { return fileFailure_; }
    // Notes the reason of a failure; false, for `return fail(...)`.
    bool fail(std::string why);

private:
    Muxer() = default;
    bool check(int rc, const char* what);
    // Keeps what FFmpeg's answer `rc` says of the file itself.
    void noteFileError(int rc);

    ff::OutputContext out_;
    std::string path_;
    bool opened_ = false;
    std::string error_;
    std::function<bool(AVPacket*)> divert_;
    std::function<bool()> stopped_;
    FileFailure fileFailure_;
    // The decoding time of each stream's last packet, in its time base.
    std::vector<int64_t> lastDts_;
};

// What an encoder needs beyond its codec: the codec's own options go in `options`.
struct VideoEncoderSettings {
    const char* codec = "libx264";
    int width = 0;
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
    AVRational timeBase{1, 30};
    // Left unset when zero.
    AVRational frameRate{0, 1};
    AVRational sampleAspect{0, 1};
    int64_t bitRate = 0;
    int keyInterval = 0;
    int profile = FF_PROFILE_UNKNOWN;
    // Encoder threads; 0 lets the encoder choose.
    int threads = 0;
    // For pictures at irregular times: each packet lasts until the next one in decoding
    // order, so that a container that times its samples by their durations (fragmented
    // MPEG-4) keeps every picture's time.
    bool lastsUntilNext = false;
    MuxOptions options;
};

// A picture encoder with its stream in a muxer. Pictures keep the times they are given,
// and the last one shown stays on screen until the end of the stream, which finish() sets.
class VideoEncoder
{
public:
    // Add every encoder before opening the muxer. Nothing, with the reason in `error`.
    static std::unique_ptr<VideoEncoder> create(
        Muxer& muxer, const VideoEncoderSettings& settings, std::string* error);

    AVCodecContext* codec() const { return codec_.get(); }
    AVStream* stream() const { return stream_; }
    // Encodes a picture and writes what the encoder has ready; the encoder picks the
    // picture types. Pictures come in the order they are shown.
    bool write(AVFrame* picture);
    // Flushes the encoder into the file. The stream ends at `end` (in the encoder's time
    // base), or one frame after the last picture when that is not later.
    bool finish(int64_t end = AV_NOPTS_VALUE);

private:
    VideoEncoder(Muxer& muxer)
        : muxer_(muxer)
    {
    }
    bool drain();
    // Writes the packets waiting; `nextDts` is the decoding time of the one after them.
    bool writeWaiting(int64_t nextDts);

    Muxer& muxer_;
    ff::CodecContext codec_;
    AVStream* stream_ = nullptr;
    ff::Packet packet_{av_packet_alloc()};
    bool lastsUntilNext_ = false;
    // One frame, in the encoder's time base.
    int64_t frameTicks_ = 1;
    // The latest picture sent, and the latest time a packet was shown at.
    int64_t lastPicture_ = AV_NOPTS_VALUE;
    int64_t lastShown_ = AV_NOPTS_VALUE;
    // How far the first packet is shown after it is decoded: the reordering's delay.
    int64_t reorder_ = AV_NOPTS_VALUE;
    // The packet shown last so far and those decoded after it: the stream may end on them,
    // which then last until its end.
    std::vector<ff::Packet> waiting_;
};

// An AAC encoder with its stream in a muxer, fed interleaved float samples of any length:
// they are cut into the encoder's frames, and the rest goes out on finish().
class AudioEncoder
{
public:
    static std::unique_ptr<AudioEncoder> create(
        Muxer& muxer, int sampleRate, int channels, int64_t bitRate, std::string* error);

    AVStream* stream() const { return stream_; }
    // Samples per channel of one encoder frame.
    int frameSize() const { return codec_->frame_size; }
    // The time (in samples) of the first sample written; only before the first write.
    void startAt(int64_t samples) { pts_ = samples; }
    // `frames` frames of interleaved samples.
    bool write(const float* samples, int64_t frames);
    // Encodes the rest, a short frame, and flushes the encoder into the file.
    bool finish();
    // Flushes the encoder into the file, leaving out samples short of a whole frame.
    bool finishWhole();

private:
    AudioEncoder(Muxer& muxer)
        : muxer_(muxer)
    {
    }
    bool encode(bool all);

    Muxer& muxer_;
    ff::CodecContext codec_;
    AVStream* stream_ = nullptr;
    ff::Packet packet_{av_packet_alloc()};
    ff::Frame frame_{av_frame_alloc()};
    int channels_ = 1;
    int64_t pts_ = 0;
    // Interleaved samples short of a whole encoder frame.
    std::vector<float> queued_;
};

#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

// One decoded picture of a movie, as it is shown (turned by its display rotation).
struct VideoFrame {
    QImage image;
    // When the picture starts being shown, from the start of the file.
    double seconds = 0;
};

// Reads the pictures of a movie by time, for a player that moves about freely. Asking
// for a time gives the picture on screen at that time: the last one starting at or before
// it. Going forward it decodes on from where it is while that is cheaper than a jump;
// otherwise it jumps to the key frame before the time and decodes up to it. Only the
// picture that is returned gets converted to RGB, so pictures passed over cost only their
// decoding. The last pictures returned (a few tens of megabytes) are kept, and a short step
// back also keeps the few pictures just before its time, so stepping back over them
// decodes nothing.
class VideoFrameReader
{
public:
    static std::unique_ptr<VideoFrameReader> open(const std::filesystem::path& path);
    ~VideoFrameReader();

    // Pictures are scaled down to fit inside `size` (never enlarged); an empty size keeps
    // the stored size. A new size drops the picture held.
    void setMaxSize(QSize size);
    // Seconds one picture is shown, from the stream's declared rate.
    double frameDuration() const;
    double duration() const;

    // The picture shown at `seconds`; nothing when none can be decoded.
    std::optional<VideoFrame> frameAt(double seconds);
    // Pictures decoded since opening, whether returned or passed over.
    long long decodedCount() const;
    // Decodes a few pictures from where the decoder stands and forgets them, once: the
    // decoder's threads set up their tables and picture pools the first time they work,
    // which in a fresh process costs tens of milliseconds of newly touched memory that
    // would otherwise fall on the first seek. Pictures already handed out stay valid. It
    // gives way as soon as `interrupted` says so.
    void warmUp(const std::function<bool()>& interrupted = {});

private:
    struct State;
    explicit VideoFrameReader(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

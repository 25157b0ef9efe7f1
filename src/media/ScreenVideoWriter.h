#pragma once

#include "media/FFmpegHandles.h"
#include "media/FileFailure.h"
#include "media/WorkerLoop.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How a screen recording is encoded: H.264 High at the "ultrafast" speed, a key frame
// every 120 pictures so that exact seeks in the editor decode at most two seconds, and an
// average of 6 bits per pixel and second, never below 6 Mbit/s. Pictures wait for the
// encoder in a queue that bridges a pause of the encoder of up to 0.2 s (12 pictures),
// as far as 40 MB of pictures allow, and at least 6 pictures long.
struct ScreenVideoPlan {
    int width = 0;
    int height = 0;
    int frameRate = 60;
    int64_t bitRate = 0;
    int keyInterval = 120;
    int queueDepth = 6;
};
ScreenVideoPlan planScreenVideo(int width, int height);

// Writes a screen recording: BGRX pictures in, an MPEG-4 file (H.264, and AAC when sound
// is asked for) out, with its index at the front so that players start at once. Pictures
// wait in a queue of at most the plan's `queueDepth`; one that finds the queue full is
// dropped, so a slow encoder costs pictures, never memory.
//
// While it runs the recording goes to a hidden file beside the destination
// (recordingPartPath()), as a fragmented movie that is complete up to its last fragment,
// and a fragment is written at least every second: a crash or a kill loses only the
// last moments, and finishLeftOverRecording() turns what was left into a movie. A
// successful finish() rewrites it, index first, at the destination.
class ScreenVideoWriter
{
public:
    static constexpr int kSampleRate = 48000;

    // Nothing, with the reason in `error` (and what it says of the file in `why`), when the
    // file or the encoders cannot be set up. Odd sides are rounded down.
    static std::unique_ptr<ScreenVideoWriter> create(const std::filesystem::path& destination,
        int width, int height, bool sound, std::string* error, FileFailure* why = nullptr);
    ~ScreenVideoWriter();

    // One picture of `width` × `height` BGRX pixels (at least, rows of `stride` bytes),
    // shown at `frame` / 60 s. False when it was dropped: the queue was full, or the frame
    // number is not past the last one. Converted on the calling thread, encoded on the
    // writer's own. Only the rows from `firstChanged` up to `endChanged` may differ from
    // the picture of the call before (dropped or not); the others keep their last
    // conversion, so an unchanged picture costs no conversion at all.
    bool submit(const uint8_t* bgrx, int stride, int64_t frame, int firstChanged = 0,
        int endChanged = INT32_MAX);
    // A picture that is not submitted, whose rows from `firstChanged` up to `endChanged`
    // changed all the same.
    void skip(int firstChanged, int endChanged);
    // Interleaved stereo float sound at 48 kHz; `seconds` is the picture time at which its
    // first sample plays. Sound before the first picture is left out; the sound track
    // starts with the first picture all the same, silent until the first sound, and a
    // stretch in which the source delivered nothing is written as silence. Sound that
    // starts 20 ms or more before the sound already given ends is left out up to that end.
    void submitSound(const float* samples, int count, double seconds);

    // Encodes what is queued, finishes the file and moves it into place. The movie lasts
    // `endFrame` / 60 s: the last picture stays on screen until then, and sound that
    // ends earlier is followed by silence. False, with the reason in `error` and what it
    // says of the file in `why`, when that failed or no picture was ever written. A
    // recording whose file refused a write (a full disk) keeps what the file holds: the
    // fragments written go to the destination as they are, and `kept` is set; nothing is
    // left when they hold no picture. A recording that failed otherwise after pictures
    // were written stays in its hidden file, to be finished at the next start.
    bool finish(
        std::string* error, int64_t endFrame = 0, FileFailure* why = nullptr, bool* kept = nullptr);

    // Whether a write of the file failed: nothing more is taken, and the recording is
    // best stopped.
    bool failed() const;
    int64_t written() const;
    int64_t dropped() const;
    const ScreenVideoPlan& plan() const { return plan_; }

private:
    struct Handles;
    // Moves the hidden file, as far as it was written, to the destination as the movie;
    // removes it when it holds no picture. Whether the movie is there.
    bool keepWritten();
    ScreenVideoWriter(std::unique_ptr<Handles> handles, const ScreenVideoPlan& plan);
    // Encodes the next queued picture and the sound waiting, on the writer's thread;
    // entered and left with the lock held.
    bool encodeNext(std::unique_lock<std::mutex>& lock);
    // Sets up the pool the converted pictures take their memory from.
    bool makePicturePool();
    // Gives `converted_` memory of its own, from the pool of pictures the encoder has let
    // go of; its content is left as it was.
    bool freshPicture();
    // `frames` samples per channel of silence to the sound encoder.
    bool writeSilence(int64_t frames);

    std::unique_ptr<Handles> h_;
    ScreenVideoPlan plan_;
    bool failed_ = false;
    int64_t written_ = 0;
    int64_t dropped_ = 0;
    int64_t lastFrame_ = -1;
    // The submitting thread only: the last picture converted, and the rows changed since
    // (in pictures that were dropped).
    ff::Frame converted_;
    int firstStale_ = 0;
    int endStale_ = 0;
    // Last, so that it stops before anything it uses goes.
    WorkerLoop loop_;
};

// The hidden file a recording bound for `destination` is written to while it runs.
std::filesystem::path recordingPartPath(const std::filesystem::path& destination);
// The recordings a crash or a kill left unfinished in `folder`: their hidden files.
std::vector<std::filesystem::path> leftOverRecordings(const std::filesystem::path& folder);
// Turns a left-over recording into a movie at the destination it was bound for (or, when
// a file is already there, beside it under a new name) and removes the hidden file.
// Returns the movie's path; nothing, with the reason in `error`, when no picture in it
// could be read (then the hidden file is removed as well) or the movie could not be
// written (then it is kept for another try).
std::optional<std::filesystem::path> finishLeftOverRecording(
    const std::filesystem::path& part, std::string* error);
// Copies the picture and sound streams of the movie `from` into a new file `to` with its
// index at the front, as far as `from` can be read; the reason of a failure goes to `error`.
// The file is of the container `format`, MPEG-4 when null; without `sound`, of the pictures
// alone. A stream the container cannot hold is left out. When `to` cannot be written, `why`
// (when given) tells what the file said.
enum class Remux { done, unreadable, unwritable };
Remux remuxToFastStart(const std::filesystem::path& from, const std::filesystem::path& to,
    std::string* error, const AVOutputFormat* format = nullptr, bool sound = true,
    FileFailure* why = nullptr);

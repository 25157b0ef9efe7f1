#include "media/ScreenVideoWriter.h"

#include "media/Mp4KeyFrame.h"
#include "media/Muxer.h"
#include "media/PartFile.h"
#include "media/PictureConvert.h"
#include "media/PictureMemory.h"
#include "media/VideoDecoder.h"
#include "platform/ThreadSchedule.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
}

namespace
{
constexpr int64_t kMinBitRate = 6000000;
constexpr int kBitsPerPixel = 6;
// The queue of pictures waiting for the encoder: long enough to bridge a pause of 0.2 s
// (another program's burst, on few cores), as far as the memory allows.
constexpr int64_t kMaxQueueDepth = 12;
constexpr int64_t kMinQueueDepth = 6;
constexpr int64_t kQueueBytes = 40 << 20;
constexpr int kSoundBitRate = 160000;
constexpr int kChannels = 2;
// Sound waiting for the encoder beyond this (in samples per channel) is dropped, like
// pictures: two seconds covers any pause of the encoder that the pictures survive.
constexpr size_t kMaxQueuedSound = 2 * ScreenVideoWriter::kSampleRate;
// Sound that starts this much later than the sound before it ends follows a stretch in
// which the source delivered nothing: the stretch is written as silence. Sound that starts
// this much earlier repeats a stretch already written (its source's timing moved back):
// what overlaps is left out. Closer than that, the sound is written on without a break.
constexpr int64_t kSoundBreak = ScreenVideoWriter::kSampleRate / 50;
// Silence goes to the encoder in pieces of at most this many samples per channel.
constexpr int64_t kSilencePiece = ScreenVideoWriter::kSampleRate / 4;
} // namespace

ScreenVideoPlan planScreenVideo(int width, int height)
{
    ScreenVideoPlan plan;
    plan.width = width / 2 * 2;
    plan.height = height / 2 * 2;
    plan.bitRate
        = std::max<int64_t>(kMinBitRate, int64_t(plan.width) * plan.height * kBitsPerPixel);
    const int64_t pictureBytes = int64_t(plan.width) * plan.height * 3 / 2;
    plan.queueDepth = int(std::clamp<int64_t>(
        kQueueBytes / std::max<int64_t>(1, pictureBytes), kMinQueueDepth, kMaxQueueDepth));
    return plan;
}

// Silence of `silence` samples per channel, then interleaved samples.
struct SoundPiece {
    int64_t silence = 0;
    std::vector<float> samples;
};

struct ScreenVideoWriter::Handles {
    explicit Handles(const std::filesystem::path& destination)
        : destination(destination)
        , part(recordingPartPath(destination))
    {
    }
    std::filesystem::path destination;
    std::filesystem::path part;
    std::unique_ptr<Muxer> muxer;
    std::unique_ptr<VideoEncoder> video;
    std::unique_ptr<AudioEncoder> sound;
    // Pictures converted and waiting for the encoder.
    std::deque<ff::Frame> queued;
    // The last picture encoded, kept to be shown again until the end of the recording.
    ff::Frame last;
    // Sound waiting for the encoder, in order. The sound track starts with the first
    // picture; what the source did not deliver (it started late, or paused) and what was
    // dropped while the queue was full is written as silence, so that the sound after it
    // keeps its time in any player.
    std::deque<SoundPiece> sound_;
    // Samples per channel in `sound_` (silence not counted: it takes no memory), and how
    // far the sound track reaches with all of it: the picture time, in samples, at which
    // the next sample would play.
    int64_t soundQueued = 0;
    int64_t soundEnd = 0;
    // Whether any sound came, and how many samples per channel the encoder has been given.
    bool soundHeard = false;
    int64_t soundGiven = 0;
    // The memory of the converted pictures, used again as the encoder lets go of each, so
    // that a new picture costs no fresh pages (faulting in a picture's worth at every
    // grab slowed the grabs down most while the pages were new).
    struct PoolDeleter {
        void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
    };
    std::unique_ptr<AVBufferPool, PoolDeleter> pictures;
    int pictureBytes = 0;
};

namespace
{

struct BufferUnref {
    void operator()(AVBufferRef* buffer) const { av_buffer_unref(&buffer); }
};
using PooledBuffer = std::unique_ptr<AVBufferRef, BufferUnref>;

// Copies the rows of a 4:2:0 picture that lie outside the luma rows `first` up to `end`,
// widened to whole pairs as the conversion widens them (a pair shares its chroma row).
void copyRowsOutside(const AVFrame& from, AVFrame& to, int first, int end)
{
    const int height = to.height;
    first = std::clamp(first / 2 * 2, 0, height);
    end = std::clamp((end + 1) / 2 * 2, first, height);
    const auto copy = [&](int plane, int width, int top, int bottom) {
        if (top < bottom)
            av_image_copy_plane(to.data[plane] + ptrdiff_t(top) * to.linesize[plane],
                to.linesize[plane], from.data[plane] + ptrdiff_t(top) * from.linesize[plane],
                from.linesize[plane], width, bottom - top);
    };
    const int chromaWidth = (to.width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    copy(0, to.width, 0, first);
    copy(0, to.width, end, height);
    for (int plane = 1; plane <= 2; ++plane) {
        copy(plane, chromaWidth, 0, first / 2);
        copy(plane, chromaWidth, end / 2, chromaHeight);
    }
}
} // namespace

std::unique_ptr<ScreenVideoWriter> ScreenVideoWriter::create(
    const std::filesystem::path& destination, int width, int height, bool sound, std::string* error,
    FileFailure* why)
{
    const auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return nullptr;
    };
    const ScreenVideoPlan plan = planScreenVideo(width, height);
    if (plan.width <= 0 || plan.height <= 0)
        return fail("the picture is empty");
    // The encoder's threads, and the writer's own, all started from here, run as batch
    // work: they keep their share of the processors, but their wake-ups do not push the
    // grabs, which must keep time, off a processor.
    BatchThreadScope batch;
    auto h = std::make_unique<Handles>(destination);
    std::error_code exists;
    if (std::filesystem::exists(h->part, exists))
        return fail("an unfinished recording is in the way: " + h->part.string());

    h->muxer = Muxer::create(h->part, "mp4", error);
    if (!h->muxer)
        return nullptr;
    AVFormatContext* raw = h->muxer->context();
    // Each fragment reaches the file as soon as it is complete; other packets wait for
    // the sound at most half a second.
    raw->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    raw->flush_packets = 1;
    raw->max_interleave_delta = 500000;

    VideoEncoderSettings video;
    video.width = plan.width;
    video.height = plan.height;
    video.timeBase = AVRational{1, plan.frameRate};
    video.frameRate = AVRational{plan.frameRate, 1};
    video.bitRate = plan.bitRate;
    video.keyInterval = plan.keyInterval;
    video.profile = FF_PROFILE_H264_HIGH;
    // An unchanged screen is not written at every slot: each picture lasts until the next.
    video.lastsUntilNext = true;
    // The fastest settings, so that a screen changing at every picture is encoded in real
    // time on two shared cores (a slower preset falls behind at 1080p60 there), with the
    // 8×8 transform kept on, which makes the stream High profile. Key frames
    // only at the fixed interval, never at a scene cut in between, and no B-frames, so a
    // seek in the editor decodes only the key frame and the P-frames before its time.
    // The threads share each picture (slices) instead of taking a picture each: those hold
    // as many pictures back as there are threads, which on an unchanged screen, written two
    // pictures a second, kept several seconds from the file and from a crash's recovery.
    video.options = {{"preset", "ultrafast"}, {"profile", "high"},
        {"x264-params", "scenecut=0:8x8dct=1:sliced-threads=1:sync-lookahead=0"}};
    h->video = VideoEncoder::create(*h->muxer, video, error);
    if (!h->video)
        return nullptr;
    h->video->stream()->avg_frame_rate = video.frameRate;

    if (sound) {
        h->sound = AudioEncoder::create(*h->muxer, kSampleRate, kChannels, kSoundBitRate, error);
        if (!h->sound)
            return nullptr;
    }

    // A fragment at each key frame and after at most a second, every fragment complete
    // with its own index. The header waits for the first fragment, which tells where each
    // track starts: the sound's lead-in (the AAC encoder's priming samples, before zero)
    // is then skipped by its own track's edit list. Written at once, the header knows no
    // start, and the writer would move every track by the lead-in instead, the pictures
    // after the first one among them.
    if (!h->muxer->open({{"movflags", "+frag_keyframe+empty_moov+delay_moov+default_base_moof"},
            {"frag_duration", "1000000"}})) {
        const std::string reason = h->muxer->error();
        if (why)
            *why = h->muxer->fileFailure();
        h->muxer.reset();
        std::filesystem::remove(h->part, exists);
        return fail(reason);
    }
    return std::unique_ptr<ScreenVideoWriter>(new ScreenVideoWriter(std::move(h), plan));
}

ScreenVideoWriter::ScreenVideoWriter(std::unique_ptr<Handles> handles, const ScreenVideoPlan& plan)
    : h_(std::move(handles))
    , plan_(plan)
{
    // Failing here is not fatal: the pool is made again with the first picture.
    if (!makePicturePool())
        h_->pictures.reset();
    // On stop, whatever is queued is still encoded.
    loop_.start([this] { return !h_->queued.empty() || !h_->sound_.empty(); },
        [this](std::unique_lock<std::mutex>& lock) { return encodeNext(lock); },
        WorkerLoop::OnStop::finishWork);
}

ScreenVideoWriter::~ScreenVideoWriter()
{
    loop_.stop();
}

void ScreenVideoWriter::skip(int firstChanged, int endChanged)
{
    firstChanged = std::max(0, firstChanged);
    endChanged = std::min(endChanged, plan_.height);
    if (firstChanged >= endChanged)
        return;
    const bool stale = firstStale_ < endStale_;
    firstStale_ = stale ? std::min(firstStale_, firstChanged) : firstChanged;
    endStale_ = stale ? std::max(endStale_, endChanged) : endChanged;
}

bool ScreenVideoWriter::submit(
    const uint8_t* bgrx, int stride, int64_t frame, int firstChanged, int endChanged)
{
    // Rows changed since the last conversion, this picture's and those of dropped ones.
    skip(firstChanged, endChanged);
    {
        std::lock_guard lock(loop_.mutex());
        if (loop_.stopping() || failed_ || frame <= lastFrame_
            || h_->queued.size() >= size_t(plan_.queueDepth)) {
            ++dropped_;
            return false;
        }
        lastFrame_ = frame;
    }
    if (!converted_) {
        converted_.reset(av_frame_alloc());
        if (!converted_)
            return false;
        firstStale_ = 0;
        endStale_ = plan_.height;
    }
    if (firstStale_ < endStale_) {
        if (!av_frame_is_writable(converted_.get())) {
            // Pictures still queued or in the encoder keep the old memory: this one gets
            // its own, and only the rows that stay as they were are copied over. A page
            // that scrolls under a still title bar changes all but a few rows; copying the
            // whole picture first cost as much as converting it.
            const bool held = converted_->buf[0] != nullptr;
            const ff::Frame before(held ? av_frame_clone(converted_.get()) : nullptr);
            if ((held && !before) || !freshPicture())
                return false;
            if (before)
                copyRowsOutside(*before, *converted_, firstStale_, endStale_);
        }
        if (!bgrxRowsToYuv420(
                bgrx, stride, plan_.width, plan_.height, firstStale_, endStale_, converted_.get()))
            return false;
        firstStale_ = endStale_ = 0;
    }
    ff::Frame picture(av_frame_alloc());
    if (!picture || av_frame_ref(picture.get(), converted_.get()) < 0)
        return false;
    picture->pts = frame;
    std::lock_guard lock(loop_.mutex());
    h_->queued.push_back(std::move(picture));
    loop_.wake();
    return true;
}

bool ScreenVideoWriter::makePicturePool()
{
    h_->pictureBytes = pictureMemory::yuv420Bytes(plan_.width, plan_.height);
    if (h_->pictureBytes <= 0)
        return false;
    h_->pictures.reset(av_buffer_pool_init(size_t(h_->pictureBytes), nullptr));
    if (!h_->pictures)
        return false;
    // As many pictures as are ever in use at once (those queued, the one being encoded,
    // the last one encoded and the one being converted), their pages mapped before the
    // first grab.
    std::vector<PooledBuffer> pictures;
    for (int i = 0; i < plan_.queueDepth + 3; ++i) {
        pictures.emplace_back(av_buffer_pool_get(h_->pictures.get()));
        if (!pictures.back())
            return false;
        std::memset(pictures.back()->data, 0, size_t(h_->pictureBytes));
    }
    return true;
}

bool ScreenVideoWriter::freshPicture()
{
    if (!h_->pictures && !makePicturePool())
        return false;
    AVFrame* frame = converted_.get();
    av_frame_unref(frame);
    frame->buf[0] = av_buffer_pool_get(h_->pictures.get());
    if (!frame->buf[0])
        return false;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = plan_.width;
    frame->height = plan_.height;
    return av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data,
               AV_PIX_FMT_YUV420P, plan_.width, plan_.height, pictureMemory::kLineAlign)
        >= 0;
}

void ScreenVideoWriter::submitSound(const float* samples, int count, double seconds)
{
    if (!h_->sound || count <= 0)
        return;
    std::lock_guard lock(loop_.mutex());
    if (loop_.stopping() || failed_ || lastFrame_ < 0)
        return;
    int64_t at = std::llround(seconds * kSampleRate);
    if (!h_->soundHeard) {
        // Whatever played before the first picture is left out.
        const int64_t early = std::min<int64_t>(count, std::max<int64_t>(0, -at));
        samples += early * kChannels;
        count -= int(early);
        at += early;
        if (count == 0)
            return;
    }
    auto& queue = h_->sound_;
    // Sound that comes late leaves silence before it, from the first picture for the first
    // sound, or from where the sound before it ended.
    const int64_t late = at - h_->soundEnd;
    if (late > 0 && (!h_->soundHeard || late >= kSoundBreak)) {
        queue.push_back(SoundPiece{late, {}});
        h_->soundEnd = at;
    } else if (-late >= kSoundBreak) {
        const int64_t overlap = std::min<int64_t>(count, -late);
        samples += overlap * kChannels;
        count -= int(overlap);
        if (count == 0)
            return;
    }
    h_->soundHeard = true;
    h_->soundEnd += count;
    if (size_t(h_->soundQueued) + size_t(count) > kMaxQueuedSound) {
        // No room: the samples are dropped, and their time is kept as silence.
        if (queue.empty() || !queue.back().samples.empty())
            queue.push_back(SoundPiece{});
        queue.back().silence += count;
        return;
    }
    if (queue.empty())
        queue.push_back(SoundPiece{});
    queue.back().samples.insert(
        queue.back().samples.end(), samples, samples + size_t(count) * kChannels);
    h_->soundQueued += count;
    loop_.wake();
}

bool ScreenVideoWriter::encodeNext(std::unique_lock<std::mutex>& lock)
{
    ff::Frame picture;
    if (!h_->queued.empty()) {
        picture = std::move(h_->queued.front());
        h_->queued.pop_front();
    }
    std::deque<SoundPiece> sound;
    sound.swap(h_->sound_);
    h_->soundQueued = 0;
    lock.unlock();

    bool ok = !picture || h_->video->write(picture.get());
    int64_t given = 0;
    for (const SoundPiece& piece : sound) {
        if (ok && piece.silence > 0)
            ok = writeSilence(piece.silence);
        const auto frames = int64_t(piece.samples.size() / kChannels);
        if (ok && frames > 0)
            ok = h_->sound->write(piece.samples.data(), frames);
        given += piece.silence + frames;
    }

    lock.lock();
    h_->soundGiven += given;
    if (picture) {
        ++written_;
        h_->last = std::move(picture);
    }
    if (!ok)
        failed_ = true;
    return ok;
}

bool ScreenVideoWriter::writeSilence(int64_t frames)
{
    static const std::vector<float> silence(size_t(kSilencePiece) * kChannels, 0.0f);
    for (int64_t left = frames; left > 0; left -= kSilencePiece)
        if (!h_->sound->write(silence.data(), std::min(left, kSilencePiece)))
            return false;
    return true;
}

bool ScreenVideoWriter::finish(std::string* error, int64_t endFrame, FileFailure* why, bool* kept)
{
    loop_.stop();
    if (kept)
        *kept = false;
    const auto fail = [error](std::string reason) {
        if (error)
            *error = std::move(reason);
        return false;
    };
    // A write the file refused: what it holds so far becomes the movie, since there may
    // be no room for anything more.
    const auto refused = [&](std::string reason, const FileFailure& file) {
        if (why)
            *why = file;
        if (file.osError != 0) {
            const bool movie = keepWritten();
            if (kept)
                *kept = movie;
        }
        return fail(std::move(reason));
    };
    Muxer& muxer = *h_->muxer;
    const auto failWriting = [&] { return refused(muxer.error(), muxer.fileFailure()); };
    if (failed_)
        return failWriting();
    if (written_ == 0) {
        h_->muxer.reset();
        std::error_code ignored;
        std::filesystem::remove(h_->part, ignored);
        return fail("no picture was recorded");
    }
    // The last picture stays on screen until the recording stopped, however late it was
    // taken.
    ff::Frame& last = h_->last;
    if (last && endFrame - 1 > last->pts) {
        last->pts = endFrame - 1;
        if (!h_->video->write(last.get()))
            return failWriting();
    }
    if (!h_->video->finish())
        return failWriting();
    if (h_->sound) {
        // Sound that stopped short of the end, or never came, is followed by silence, to
        // the nearest block.
        const int64_t block = h_->sound->frameSize();
        const int64_t given = h_->soundGiven;
        const int64_t sent = given / block * block;
        const int64_t waiting = given - sent;
        const int64_t end = endFrame * kSampleRate / plan_.frameRate;
        const int64_t wanted = std::max(waiting, end - sent);
        const int64_t whole = (wanted + block / 2) / block * block;
        // What is left after the padding (the rounding to the nearest block may cut the
        // sound short) is never sent: only whole blocks go to the encoder.
        if (!writeSilence(std::max<int64_t>(0, whole - waiting)) || !h_->sound->finishWhole())
            return failWriting();
    }
    if (!muxer.finish())
        return failWriting();
    // The fragments are rewritten as one movie with its index at the front; the hidden
    // file goes only once that movie is in place.
    PartFile movie(h_->destination);
    if (!movie.ok())
        return refused("cannot create a file beside " + h_->destination.string(), {errno});
    std::string reason;
    FileFailure rewriting;
    if (remuxToFastStart(h_->part, movie.path(), &reason, nullptr, true, &rewriting) != Remux::done)
        return refused(reason, rewriting);
    if (!movie.commit())
        return refused("cannot move the file into place", {errno});
    std::error_code ignored;
    std::filesystem::remove(h_->part, ignored);
    return true;
}

namespace
{
// Gives `from` the name `to` unless something has that name, a link to nothing included,
// in one step that no file made meanwhile slips through. Whether it moved.
bool moveUnlessTaken(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system that cannot rename that way (NFS): a second link fails just as well
    // where the name is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // One with neither (some FUSE ones) leaves only a look before the rename.
    std::error_code error;
    if (std::filesystem::symlink_status(to, error).type() != std::filesystem::file_type::not_found)
        return false;
    std::filesystem::rename(from, to, error);
    return !error;
}
} // namespace

bool ScreenVideoWriter::keepWritten()
{
    // Closed first, with whatever it still held for the file.
    h_->muxer.reset();
    std::error_code ignored;
    // A fragment the disk took only part of is cut off: the movie ends at its last whole
    // picture instead of in bytes no player can decode.
    if (const std::optional<uint64_t> whole = mp4WholeFragmentsEnd(h_->part);
        whole && *whole < std::filesystem::file_size(h_->part, ignored))
        std::filesystem::resize_file(h_->part, *whole, ignored);
    const auto decoder = VideoDecoder::open(h_->part, 1);
    if (!decoder || !decoder->next()) {
        std::filesystem::remove(h_->part, ignored);
        return false;
    }
    // A file that took the destination's name meanwhile is kept; the recording then
    // waits in its hidden file for the next start, which files it beside.
    return moveUnlessTaken(h_->part, h_->destination);
}

bool ScreenVideoWriter::failed() const
{
    std::lock_guard lock(loop_.mutex());
    return failed_;
}

int64_t ScreenVideoWriter::written() const
{
    std::lock_guard lock(loop_.mutex());
    return written_;
}

int64_t ScreenVideoWriter::dropped() const
{
    std::lock_guard lock(loop_.mutex());
    return dropped_;
}

namespace
{
constexpr std::string_view kPartSuffix = ".recording";
}

std::filesystem::path recordingPartPath(const std::filesystem::path& destination)
{
    return destination.parent_path()
        / ("." + destination.filename().string() + std::string(kPartSuffix));
}

std::vector<std::filesystem::path> leftOverRecordings(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > kPartSuffix.size() + 1 && name.front() == '.'
            && name.ends_with(kPartSuffix) && entry.is_regular_file(error))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<std::filesystem::path> finishLeftOverRecording(
    const std::filesystem::path& part, std::string* error)
{
    const std::string name = part.filename().string();
    const std::filesystem::path wanted
        = part.parent_path() / name.substr(1, name.size() - 1 - kPartSuffix.size());
    // A movie already at the destination (the recording was filed just before the kill,
    // or a file took its name since) is kept; the recovered one goes beside it.
    std::filesystem::path destination = wanted;
    std::error_code ignored;
    for (int n = 2; std::filesystem::exists(destination, ignored); ++n)
        destination = wanted.parent_path()
            / (wanted.stem().string() + " (" + std::to_string(n) + ")"
                + wanted.extension().string());
    PartFile movie(destination);
    if (!movie.ok()) {
        if (error)
            *error = "cannot create a file beside " + destination.string();
        return std::nullopt;
    }
    const Remux result = remuxToFastStart(part, movie.path(), error);
    if (result == Remux::unreadable)
        std::filesystem::remove(part, ignored);
    if (result != Remux::done)
        return std::nullopt;
    if (!movie.commit()) {
        if (error)
            *error = "cannot move the file into place";
        return std::nullopt;
    }
    std::filesystem::remove(part, ignored);
    return destination;
}

Remux remuxToFastStart(const std::filesystem::path& from, const std::filesystem::path& to,
    std::string* error, const AVOutputFormat* format, bool sound, FileFailure* why)
{
    const auto fail = [error](Remux result, std::string why) {
        if (error)
            *error = std::move(why);
        return result;
    };
    AVFormatContext* rawIn = nullptr;
    int rc = avformat_open_input(&rawIn, from.c_str(), nullptr, nullptr);
    if (rc < 0)
        return fail(Remux::unreadable, "cannot read " + from.string() + ": " + ff::errorText(rc));
    ff::InputContext in(rawIn);
    if (avformat_find_stream_info(rawIn, nullptr) < 0)
        return fail(Remux::unreadable, "cannot read the streams of " + from.string());

    auto muxer = format ? Muxer::create(to, format, nullptr) : Muxer::create(to, "mp4", nullptr);
    if (!muxer)
        return fail(Remux::unwritable, "no writer for " + to.string());
    const auto unwritable = [&] {
        if (why)
            *why = muxer->fileFailure();
        return fail(Remux::unwritable, muxer->error());
    };
    // The output stream of each input stream, or null for one that is left out.
    std::vector<AVStream*> map(rawIn->nb_streams, nullptr);
    bool hasVideo = false;
    for (unsigned i = 0; i < rawIn->nb_streams; ++i) {
        const AVStream* from = rawIn->streams[i];
        const AVCodecParameters* par = from->codecpar;
        if ((par->codec_type != AVMEDIA_TYPE_VIDEO
                && (par->codec_type != AVMEDIA_TYPE_AUDIO || !sound))
            || avformat_query_codec(muxer->context()->oformat, par->codec_id, FF_COMPLIANCE_NORMAL)
                != 1)
            continue;
        AVStream* stream = muxer->copyStream(from);
        if (!stream)
            return unwritable();
        hasVideo = hasVideo || par->codec_type == AVMEDIA_TYPE_VIDEO;
        map[i] = stream;
    }
    if (!hasVideo)
        return fail(Remux::unreadable, "no pictures in " + from.string());

    ff::Packet packet{av_packet_alloc()};
    struct Track {
        ff::Packet held{av_packet_alloc()};
        int64_t end = INT64_MIN;
    };
    std::vector<Track> tracks(muxer->context()->nb_streams);
    // The file is opened only once a picture has been read, so that a recording with
    // nothing in it leaves nothing behind.
    int64_t pictures = 0;
    while (av_read_frame(rawIn, packet.get()) >= 0) {
        const int index = packet->stream_index;
        AVStream* target = map[size_t(index)];
        if (!target || (packet->flags & AV_PKT_FLAG_CORRUPT)) {
            av_packet_unref(packet.get());
            continue;
        }
        if (!muxer->isOpen() && !muxer->open({{"movflags", "+faststart"}}))
            return unwritable();
        if (target->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ++pictures;
        av_packet_rescale_ts(packet.get(), rawIn->streams[index]->time_base, target->time_base);
        packet->stream_index = target->index;
        packet->pos = -1;
        Track& track = tracks[size_t(target->index)];
        if (packet->pts != AV_NOPTS_VALUE)
            track.end = std::max(track.end, packet->pts + packet->duration);
        // Each stream's packets are written one behind, so that the last can be made to
        // last until the end of the last picture shown.
        if (track.held->data && !muxer->write(track.held.get(), target))
            return unwritable();
        av_packet_move_ref(track.held.get(), packet.get());
    }
    if (!muxer->isOpen() || pictures == 0)
        return fail(Remux::unreadable, "no pictures in " + from.string());
    // A stream lasts until its last packet in decoding order ends: with pictures
    // reordered, that one is stretched to the end of the last picture shown.
    for (size_t i = 0; i < tracks.size(); ++i) {
        Track& track = tracks[i];
        if (!track.held->data)
            continue;
        if (track.held->dts != AV_NOPTS_VALUE && track.end != INT64_MIN)
            track.held->duration = std::max(track.held->duration, track.end - track.held->dts);
        if (!muxer->write(track.held.get(), muxer->context()->streams[i]))
            return unwritable();
    }
    if (!muxer->finish())
        return unwritable();
    return Remux::done;
}

#include "media/MovieExport.h"

#include "core/AllocatorSetup.h"
#include "media/MovieWriter.h"
#include "media/PartFile.h"
#include "media/PictureConvert.h"
#include "media/PictureMemory.h"
#include "media/VideoDecoder.h"
#include "media/WorkerLoop.h"
#include "media/YuvZoom.h"

#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QTransform>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>

namespace
{
// A frame this close before the wanted time is the one on screen at that time.
constexpr double kFrameSlack = 1e-3;
// Reading on rather than seeking pays off only for short jumps.
constexpr double kLongestReadOn = 1.0;

// Frames by which a key frame shows after it is decoded, at most, in files whose pictures
// are reordered by the usual amount.
constexpr int kKeyShownWithin = 4;
// Movies shorter than twice this are encoded in one section.
constexpr double kLeastSectionSeconds = 10;
// How much longer than its frames a movie's header may say it lasts: it rounds up to
// whole milliseconds.
constexpr double kHeaderRounding = 0.001;

// Memory freed at the top of the heaps that an export keeps while it runs: the reader's
// packets and the demuxer's scratch buffers are allocated and freed at every picture.
constexpr int kExportHeapKept = 8 * 1024 * 1024;

struct OutPiece {
    MoviePiece piece;
    double outStart = 0;
    double outEnd = 0;
};

// The source picture on screen at each wanted time, reading forward and seeking only
// over cut stretches.
class FramePicker
{
public:
    explicit FramePicker(VideoDecoder& decoder)
        : decoder_(decoder)
    {
    }

    // Null when the source has no picture at all.
    const AVFrame* at(double t)
    {
        // How far the source has been read: a screen recording holds an unchanged picture
        // for seconds, and a wanted time inside such a hold is reached without a seek.
        const double reached = next_ ? nextTime_ : ended_ ? INFINITY : currentTime_;
        if (!current_ || t < currentTime_ - kFrameSlack || t > reached + kLongestReadOn) {
            if (started_ || t > kLongestReadOn)
                seekTo(t);
            current_.reset();
        }
        started_ = true;
        for (;;) {
            if (!next_) {
                AVFrame* f = ended_ ? nullptr : decoder_.next();
                if (!f) {
                    ended_ = true;
                    break;
                }
                next_.reset(av_frame_clone(f));
                nextTime_ = decoder_.seconds(f);
            }
            if (current_ && nextTime_ > t + kFrameSlack)
                break;
            current_ = std::move(next_);
            currentTime_ = nextTime_;
        }
        return current_.get();
    }
    // When the picture last returned by `at` first shows in the source.
    double shownSince() const { return currentTime_; }

private:
    // Moves to a picture shown at or before `t`, read into `next_`. A file's index finds key
    // frames by their decoding times, and where pictures are reordered a key frame decoded
    // before `t` can be shown after it: the seek then backs off until the first picture
    // read is not late, or the file's start is reached.
    void seekTo(double t)
    {
        for (double back = 0;; back = std::max(1.0, back * 2)) {
            const double target = std::max(0.0, t - back);
            const bool moved = decoder_.seek(target);
            next_.reset();
            ended_ = false;
            AVFrame* f = decoder_.next();
            if (!f) {
                ended_ = true;
                return;
            }
            next_.reset(av_frame_clone(f));
            nextTime_ = decoder_.seconds(f);
            if (!moved || nextTime_ <= t + kFrameSlack || target <= 0)
                return;
        }
    }

    VideoDecoder& decoder_;
    ff::Frame current_;
    ff::Frame next_;
    double currentTime_ = 0;
    double nextTime_ = 0;
    bool started_ = false;
    bool ended_ = false;
};

// Each render thread keeps its own conversion contexts.
struct Scalers {
    ff::Sws toImage;
    ff::Sws toPicture;
    // The last source picture; reused when the renderer has let go of it, which spares
    // a fresh frame-sized allocation (and its page faults) per frame.
    QImage canvas;
};
thread_local Scalers t_scalers;

struct BufferPoolDeleter {
    void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
};

// The movie's pictures, YUV 4:2:0 at one size, laid out as av_frame_get_buffer() lays
// them out. Their memory comes back here once the encoder has copied a picture and every
// other reference is gone, so a picture costs no fresh allocation: one of 3 MB, served
// straight from the system at every frame, costs hundreds of page faults. Used from any
// thread; the memory goes once the last picture taken is freed.
class PicturePool
{
public:
    explicit PicturePool(QSize size)
    {
        ff::Frame model = allocate(size);
        if (!model || !model->buf[0] || model->buf[1])
            return;
        model_ = std::move(model);
        pool_.reset(av_buffer_pool_init(model_->buf[0]->size, av_buffer_alloc));
    }

    ff::Frame take()
    {
        if (!pool_)
            return model_ ? allocate({model_->width, model_->height}) : nullptr;
        ff::Frame f(av_frame_alloc());
        if (!f)
            return nullptr;
        f->buf[0] = av_buffer_pool_get(pool_.get());
        if (!f->buf[0])
            return nullptr;
        f->format = model_->format;
        f->width = model_->width;
        f->height = model_->height;
        for (int p = 0; p < 3; ++p) {
            f->data[p] = f->buf[0]->data + (model_->data[p] - model_->buf[0]->data);
            f->linesize[p] = model_->linesize[p];
        }
        f->extended_data = f->data;
        return f;
    }

private:
    static ff::Frame allocate(QSize size)
    {
        ff::Frame f(av_frame_alloc());
        if (!f)
            return nullptr;
        f->format = AV_PIX_FMT_YUV420P;
        f->width = size.width();
        f->height = size.height();
        if (av_frame_get_buffer(f.get(), pictureMemory::kLineAlign) < 0)
            return nullptr;
        return f;
    }

    ff::Frame model_;
    std::unique_ptr<AVBufferPool, BufferPoolDeleter> pool_;
};

ff::Frame scaleFrame(const AVFrame* in, PicturePool& pictures)
{
    ff::Frame out = pictures.take();
    if (!out)
        return nullptr;
    const QSize size(out->width, out->height);
    ff::Sws& sws = t_scalers.toPicture;
    sws.reset(sws_getCachedContext(sws.release(), in->width, in->height, AVPixelFormat(in->format),
        size.width(), size.height(), AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws
        || sws_scale(sws.get(), in->data, in->linesize, 0, in->height, out->data, out->linesize)
            <= 0)
        return nullptr;
    return out;
}

// Only the chroma is scaled here, for which bilinear is as good as bicubic and cheaper.
QImage toImage(const AVFrame* in)
{
    QImage& canvas = t_scalers.canvas;
    canvas = pictureMemory::convert(t_scalers.toImage, in, {in->width, in->height},
        QImage::Format_ARGB32_Premultiplied, SWS_BILINEAR, std::move(canvas));
    return canvas;
}

ff::Frame fromImage(QImage image, PicturePool& pictures)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied
        && image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ff::Frame out = pictures.take();
    if (!out)
        return nullptr;
    const QSize size(out->width, out->height);
    // Rendered pictures are opaque, so their premultiplied pixels are the plain colours.
    if (image.size() == size
        && bgrxToYuv420(
            image.constBits(), int(image.bytesPerLine()), image.width(), image.height(), out.get()))
        return out;
    ff::Sws& sws = t_scalers.toPicture;
    sws.reset(sws_getCachedContext(sws.release(), image.width(), image.height(), AV_PIX_FMT_BGRA,
        size.width(), size.height(), AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws)
        return nullptr;
    const uint8_t* data[] = {image.constBits(), nullptr, nullptr, nullptr};
    const int lines[] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(sws.get(), data, lines, 0, image.height(), out->data, out->linesize) <= 0)
        return nullptr;
    return out;
}

struct Job {
    ff::Frame source;
    double time = 0;
    int64_t frame = 0;
    ff::Frame picture;
    // Set where the picture is only zoomed: the part of the source picture shown.
    std::optional<QRectF> zoom;
};

// The stream's own rate; the average is only a fallback, since an edit list at the start
// makes it slightly off the real one.
AVRational movieRate(const AVStream* stream)
{
    for (AVRational r : {stream->r_frame_rate, stream->avg_frame_rate}) {
        const double fps = r.den > 0 ? av_q2d(r) : 0;
        if (fps >= 1 && fps <= 120)
            return r;
    }
    return {30, 1};
}

bool fail(std::string* error, MovieExportFailure* failure, MovieExportFailure::Kind kind,
    const std::string& why, int osError = 0)
{
    if (error)
        *error = why;
    if (failure)
        *failure = {kind, osError};
    return false;
}

// A failed write of the movie, told by what it says of the file: a transfer the stop cut
// short is the stop's doing.
bool failWriting(std::string* error, MovieExportFailure* failure, const std::string& why,
    const FileFailure& file)
{
    return fail(error, failure,
        file.stopped ? MovieExportFailure::cancelled : MovieExportFailure::encoding, why,
        file.osError);
}

// Packets encoded ahead of their turn, kept in a file until the movie reaches them.
class PacketSpool
{
public:
    explicit PacketSpool(const std::string& path)
        : file_(std::fopen(path.c_str(), "w+b"))
    {
    }
    ~PacketSpool()
    {
        if (file_)
            std::fclose(file_);
    }
    PacketSpool(const PacketSpool&) = delete;
    PacketSpool& operator=(const PacketSpool&) = delete;

    bool ok() const { return file_; }
    bool keep(const AVPacket* p)
    {
        const Head head{p->pts, p->dts, p->duration, p->flags, p->size};
        return file_ && std::fwrite(&head, sizeof head, 1, file_) == 1
            && (p->size == 0 || std::fwrite(p->data, size_t(p->size), 1, file_) == 1);
    }
    // Hands every packet kept on, in order.
    bool replay(const std::function<bool(AVPacket*)>& take)
    {
        if (!file_ || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
            return false;
        ff::Packet packet(av_packet_alloc());
        Head head;
        while (std::fread(&head, sizeof head, 1, file_) == 1) {
            if (!packet || head.size < 0 || av_new_packet(packet.get(), head.size) < 0
                || (head.size > 0 && std::fread(packet->data, size_t(head.size), 1, file_) != 1))
                return false;
            packet->pts = head.pts;
            packet->dts = head.dts;
            packet->duration = head.duration;
            packet->flags = head.flags;
            if (!take(packet.get()))
                return false;
            av_packet_unref(packet.get());
        }
        return std::feof(file_) && !std::ferror(file_);
    }

private:
    struct Head {
        int64_t pts;
        int64_t dts;
        int64_t duration;
        int flags;
        int size;
    };
    std::FILE* file_;
};

// What every section of the movie shares.
struct Plan {
    const MovieExportSpec& spec;
    std::function<double(double)> sourceTime;
    int rotation = 0;
    QSize size;
    QSize shown;
    double fps = 30;
    int64_t frames = 0;
    int threads = 2;
};

// Reads, renders and hands to `encode` in batches, in order, the pictures of the movie's
// frames [first, end), from its own `decoder`; `stopped` is asked before each batch.
bool exportSection(const Plan& plan, VideoDecoder& decoder, int64_t first, int64_t end,
    PicturePool& pictures, const std::function<bool(std::vector<Job>&)>& encode,
    const std::function<bool()>& stopped, std::string* error, MovieExportFailure* failure)
{
    const MovieExportSpec& spec = plan.spec;
    const int rotation = plan.rotation;
    const QSize size = plan.size;
    const auto work = [&spec, rotation, size, &pictures](Job& job) {
        if (job.zoom) {
            job.picture = pictures.take();
            if (job.picture && zoomYuv420(job.source.get(), *job.zoom, job.picture.get()))
                return;
        }
        if (rotation == 0 && (!spec.render || (spec.renders && !spec.renders(job.time)))) {
            const AVFrame* in = job.source.get();
            // A picture nothing changes goes on as decoded, as a copy of the reference.
            job.picture = in->format == AV_PIX_FMT_YUV420P && in->width == size.width()
                    && in->height == size.height()
                ? ff::Frame(av_frame_clone(in))
                : scaleFrame(in, pictures);
            return;
        }
        QImage image = toImage(job.source.get());
        if (image.isNull())
            return;
        if (rotation)
            image = image.transformed(QTransform().rotate(rotation));
        // A cancelled export draws nothing more: at a quit the fonts and the rest of the
        // drawing may be going away.
        if (spec.render && !(spec.stopped && spec.stopped()))
            image = spec.render(image, job.time);
        job.picture = fromImage(std::move(image), pictures);
    };

    // Where no picture is drawn on or scaled, a picture only waits in the batches between
    // its decoder and the encoder: short batches keep fewer decoded pictures alive, which
    // the decoder would otherwise have to hold fresh buffers for, and hand the encoder
    // pictures still in the cache.
    const bool asDecoded = !spec.render && !spec.zoomOnly && rotation == 0 && size == plan.shown;
    const size_t batchSize = asDecoded ? 2 : size_t(std::max(4, plan.threads * 2));
    // Pictures of the movie's own kind then only take a new reference: handing that to a
    // render thread costs more in wake-ups than the work itself.
    const bool passedOn = asDecoded && decoder.stream()->codecpar->format == AV_PIX_FMT_YUV420P;
    QThreadPool pool;
    pool.setMaxThreadCount(plan.threads);
    FramePicker picker(decoder);
    std::vector<Job> rendering;
    QFuture<void> running;

    // The reader decodes on ahead of the encoder, never more than a few pictures, while
    // rendering and encoding work side by side on two consecutive batches. Reading runs on
    // its own: in lock-step batches the encoder waited for each batch to be read while the
    // reader waited for the encoder to take the last one.
    int64_t next = first;
    // A screen recording holds an unchanged picture for up to seconds; while it is held
    // and drawn as decoded, the picture already written stays on screen in the movie too,
    // instead of being encoded again at every frame. The last frame is always written, so
    // that the movie lasts to its end.
    // The same goes for a picture zoomed into by a zoom that holds still.
    double lastShown = -INFINITY;
    bool lastRendered = true;
    std::optional<QRectF> lastZoom;
    // The next picture to write, or none at the end; false where the source cannot be read.
    const auto readOne = [&](std::optional<Job>& job) {
        for (; next < end; ++next) {
            const double s = plan.sourceTime(double(next) / plan.fps);
            const AVFrame* f = picker.at(s);
            if (!f)
                return false;
            // Zoomed on its planes only where those are the movie's own kind: full-range
            // pictures go through the renderer, whose conversions bring them to studio range.
            std::optional<QRectF> zoom;
            if (spec.zoomOnly && rotation == 0 && f->format == AV_PIX_FMT_YUV420P
                && f->color_range != AVCOL_RANGE_JPEG)
                zoom = spec.zoomOnly(s, QSize(f->width, f->height));
            const bool rendered = !zoom && spec.render && (!spec.renders || spec.renders(s));
            const bool held = picker.shownSince() == lastShown && !rendered && !lastRendered
                && zoom == lastZoom;
            lastShown = picker.shownSince();
            lastRendered = rendered;
            lastZoom = zoom;
            if (held && next != plan.frames - 1)
                continue;
            job = Job{ff::Frame(av_frame_clone(f)), s, next++, nullptr, zoom};
            return true;
        }
        return true;
    };
    // Shared with the reader, under its lock.
    std::deque<Job> ready;
    bool readAll = false;
    bool unreadable = false;
    const size_t depth = 2 * batchSize;
    WorkerLoop reader;
    reader.start([&] { return !readAll && ready.size() < depth; },
        [&](std::unique_lock<std::mutex>& lock) {
            lock.unlock();
            std::optional<Job> job;
            const bool ok = readOne(job);
            lock.lock();
            if (job)
                ready.push_back(std::move(*job));
            else
                readAll = true;
            unreadable = !ok;
            return true;
        });
    // Whatever way this ends, no task outlives what it works on.
    const auto settle = qScopeGuard([&] {
        reader.stop();
        running.waitForFinished();
    });
    // The next batch: full, or what is left at the end.
    const auto take = [&](std::vector<Job>& batch) {
        while (batch.size() < batchSize) {
            if (stopped())
                return false;
            std::unique_lock lock(reader.mutex());
            while (!ready.empty() && batch.size() < batchSize) {
                batch.push_back(std::move(ready.front()));
                ready.pop_front();
            }
            if (unreadable || (readAll && ready.empty()))
                break;
            lock.unlock();
            reader.wake();
            if (batch.size() < batchSize)
                // Waits in short spans, so that a cancel is seen while a slow read goes on.
                reader.waitUntil(
                    [&] { return readAll || ready.size() >= batchSize - batch.size(); }, 100);
        }
        reader.wake();
        return true;
    };
    for (;;) {
        std::vector<Job> batch;
        if (!take(batch) || stopped())
            return fail(error, failure, MovieExportFailure::cancelled, "cancelled");
        {
            std::lock_guard lock(reader.mutex());
            if (unreadable)
                return fail(error, failure, MovieExportFailure::unreadableSource,
                    "the source's picture could not be read");
        }
        running.waitForFinished();
        std::vector<Job> done = std::move(rendering);
        rendering = std::move(batch);
        if (passedOn)
            std::for_each(rendering.begin(), rendering.end(), work);
        else if (!rendering.empty())
            running = QtConcurrent::map(&pool, rendering, work);
        for (const Job& job : done)
            if (!job.picture)
                return fail(error, failure, MovieExportFailure::encoding,
                    "a picture could not be converted");
        if (!done.empty() && !encode(done))
            return false;
        if (rendering.empty())
            return true;
    }
}

// Where the movie's frames are cut into `count` sections: near equal lengths, each moved
// to where its source picture starts from a key frame when one is close, so that no
// section has to decode far ahead of its first picture.
std::vector<int64_t> sectionStarts(
    const Plan& plan, const std::vector<OutPiece>& pieces, const VideoDecoder& decoder, int count)
{
    std::vector<int64_t> keyed;
    AVStream* stream = decoder.stream();
    const double unit = av_q2d(stream->time_base);
    for (int i = 0; i < avformat_index_get_entries_count(stream); ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(stream, i);
        if (!e || !(e->flags & AVINDEX_KEYFRAME))
            continue;
        // The index times key frames by when they are decoded, which where pictures are
        // reordered is a few frames before they show: a section starts a little after.
        const double at
            = double(e->timestamp - decoder.origin()) * unit + kKeyShownWithin / plan.fps;
        for (const OutPiece& p : pieces)
            if (at >= p.piece.start && at < p.piece.end)
                keyed.push_back(int64_t(std::ceil(
                    (p.outStart + (at - p.piece.start) / p.piece.rate) * plan.fps - 1e-6)));
    }
    std::vector<int64_t> starts{0};
    const int64_t reach = plan.frames / (6 * count);
    for (int k = 1; k < count; ++k) {
        const int64_t even = plan.frames * k / count;
        int64_t best = even;
        for (int64_t f : keyed)
            if (std::abs(f - even) <= reach && std::abs(f - even) < std::abs(best - even))
                best = f;
        if (best > starts.back())
            starts.push_back(best);
    }
    return starts;
}
} // namespace

QSize fitMovieSize(QSize picture, QSize box)
{
    double w = picture.width();
    double h = picture.height();
    if (!box.isEmpty() && (w > box.width() || h > box.height())) {
        const double k = std::min(box.width() / w, box.height() / h);
        w *= k;
        h *= k;
    }
    return {std::max(2, int(std::lround(w)) / 2 * 2), std::max(2, int(std::lround(h)) / 2 * 2)};
}

namespace
{
bool exportMovieUntilStopped(const MovieExportSpec& spec, const std::filesystem::path& destination,
    const std::function<void(double)>& progress, std::string* error, MovieExportFailure* failure)
{
    av_log_set_level(AV_LOG_ERROR);
    const HeapKept heap(kExportHeapKept);
    // The decoder picks its own threads, as it does in the ffmpeg command: with fewer, its
    // frame threads hold back the encoder wherever every picture is new (a zoom easing).
    // Our own recordings cut each picture into slices; their threads share those instead.
    auto decoder = VideoDecoder::open(spec.source, 0, DecodeSharing::slicesWhereCut);
    if (!decoder)
        return fail(error, failure, MovieExportFailure::unreadableSource,
            "the source has no readable picture");
    const int rotation = decoder->rotation();
    const AVCodecParameters* par = decoder->stream()->codecpar;
    const QSize shown
        = rotation % 180 ? QSize(par->height, par->width) : QSize(par->width, par->height);
    const QSize size = fitMovieSize(shown, spec.box);
    const AVRational rate = movieRate(decoder->stream());
    const double fps = av_q2d(rate);

    std::vector<OutPiece> pieces;
    double total = 0;
    for (const MoviePiece& p : spec.pieces) {
        const double r = std::fabs(p.rate - 1) > 0.001 && p.rate > 0 ? p.rate : 1.0;
        pieces.push_back({p, total, total + (p.end - p.start) / r});
        pieces.back().piece.rate = r;
        total = pieces.back().outEnd;
    }
    if (pieces.empty() || total <= 0)
        return fail(error, failure, MovieExportFailure::nothingToExport, "nothing to export");
    const auto sourceTime = [&pieces](double t) {
        for (const OutPiece& p : pieces)
            if (t < p.outEnd)
                return p.piece.start + (t - p.outStart) * p.piece.rate;
        return pieces.back().piece.end;
    };
    // A movie's header counts whole milliseconds (0.034 s for one frame at 30 per second):
    // what is over the last whole frame by less than that is no frame of its own.
    const int64_t frames
        = std::max<int64_t>(1, int64_t(std::ceil((total - kHeaderRounding) * fps - 1e-6)));

    // x264 keeps a thread per core busy on its own, but its threads wait on each other's
    // pictures: on four cores and more, two encoders on two halves of the movie keep the
    // cores busier than one on the whole, for the same pictures. Each decodes its own half.
    const int cores = QThread::idealThreadCount();
    const int wanted = spec.sections > 0
        ? spec.sections
        : (cores >= 4 && frames >= kLeastSectionSeconds * fps * 2 ? 2 : 1);
    // Rendering on a third of the cores feeds the encoders faster than rendering on all of
    // them, which only takes their cores away.
    Plan plan{spec, sourceTime, rotation, size, shown, fps, frames,
        spec.threads > 0 ? spec.threads : std::max(2, (cores + 2) / 3 / wanted)};
    std::vector<int64_t> starts
        = wanted > 1 ? sectionStarts(plan, pieces, *decoder, wanted) : std::vector<int64_t>{0};

    std::unique_ptr<EditedSound> sound;
    if (!spec.sound.source.empty() || !spec.sound.music.empty())
        sound = EditedSound::open(spec.sound, spec.pieces);

    MovieFormat format;
    format.width = size.width();
    format.height = size.height();
    format.frameRate = rate;
    format.quickTime = spec.quickTime;
    format.sound = bool(sound);
    if (spec.soundBitRateLimit > 0)
        format.soundBitRate = std::min(format.soundBitRate, spec.soundBitRateLimit);
    format.crf = spec.crf;
    format.preset = spec.preset;
    std::atomic<bool> abandoned{false};
    const auto stopped
        = [&spec, &abandoned] { return abandoned || (spec.stopped && spec.stopped()); };
    // Moving the index rewrites the whole file, which a quit does not wait for.
    format.stopped = stopped;
    // The encoders share the threads x264 would take for one.
    if (starts.size() > 1)
        format.threads = std::max(1, cores * 3 / 2 / int(starts.size()));
    const int decoderThreads = std::max(1, cores / int(starts.size()));
    PartFile part(destination);
    if (!part.ok()) {
        const int why = errno;
        return fail(error, failure, MovieExportFailure::placing, std::strerror(why), why);
    }
    FileFailure opening;
    auto writer = MovieWriter::create(part.path(), format, error, &opening);
    if (!writer)
        return failWriting(error, failure, error ? *error : std::string(), opening);

    // Every later section: its decoder, its encoder, and the file its packets wait in
    // until the sections before it are written. A section that cannot be set up is left
    // to the one before it.
    struct Later {
        std::unique_ptr<VideoDecoder> decoder;
        std::unique_ptr<PartFile> file;
        std::unique_ptr<PacketSpool> spool;
        std::unique_ptr<MovieWriter> writer;
        int64_t first = 0;
        int64_t end = 0;
        std::atomic<int64_t> done{0};
        std::string error;
        MovieExportFailure failure;
        bool ok = false;
        std::future<void> task;
    };
    std::vector<std::unique_ptr<Later>> later;
    for (size_t i = 1; i < starts.size(); ++i) {
        auto s = std::make_unique<Later>();
        s->decoder = VideoDecoder::open(spec.source, decoderThreads, DecodeSharing::slicesWhereCut);
        s->file = std::make_unique<PartFile>(destination, AtomicFile::Access::Private);
        if (!s->decoder || !s->file->ok())
            break;
        s->spool = std::make_unique<PacketSpool>(s->file->path());
        PacketSpool* spool = s->spool.get();
        s->writer = MovieWriter::createDiverted(
            format, [spool](AVPacket* p) { return spool->keep(p); }, nullptr);
        if (!s->spool->ok() || !s->writer || !writer->continuesWith(*s->writer))
            break;
        s->first = starts[i];
        later.push_back(std::move(s));
    }
    for (size_t i = 0; i < later.size(); ++i)
        later[i]->end = i + 1 < later.size() ? later[i + 1]->first : frames;
    const int64_t firstEnd = later.empty() ? frames : later.front()->first;
    // Each section's decoder then keeps to its share of the cores, as its encoder does:
    // more frame threads only cost more work and more pictures held.
    if (!later.empty())
        if (auto shared
            = VideoDecoder::open(spec.source, decoderThreads, DecodeSharing::slicesWhereCut))
            decoder = std::move(shared);

    PicturePool pictures(size);
    std::vector<float> samples;
    int64_t soundAt = 0;
    // The sound up to sample `until`, from where it was left.
    const auto soundTo = [&](int64_t until) {
        if (!sound || until <= soundAt)
            return true;
        samples.resize(size_t(until - soundAt) * MovieWriter::kChannels);
        sound->read(samples.data(), until - soundAt);
        if (!writer->writeSound(samples.data(), until - soundAt))
            return failWriting(error, failure, writer->error(), writer->fileFailure());
        soundAt = until;
        return true;
    };
    // The sound up to the end of frame `frame`.
    const auto soundUntil = [&](int64_t frame) {
        return !sound
            || soundTo(std::min(sound->length(),
                int64_t(std::llround(double(frame + 1) / fps * EditedSound::kRate))));
    };
    const auto report = [&](int64_t firstDone) {
        if (!progress)
            return;
        int64_t done = firstDone;
        for (const auto& s : later)
            done += s->done;
        progress(double(done) / double(frames));
    };

    // Whatever way this ends, no section outlives what it works on.
    const auto settle = qScopeGuard([&] {
        abandoned = true;
        for (const auto& s : later)
            if (s->task.valid())
                s->task.wait();
    });
    for (const auto& section : later) {
        Later* s = section.get();
        s->task = std::async(std::launch::async, [&plan, &pictures, &stopped, s] {
            const auto encode = [s](std::vector<Job>& batch) {
                for (Job& job : batch)
                    if (!s->writer->writePicture(job.picture.get(), job.frame))
                        return failWriting(
                            &s->error, &s->failure, s->writer->error(), s->writer->fileFailure());
                s->done = batch.back().frame + 1 - s->first;
                return true;
            };
            s->ok = exportSection(plan, *s->decoder, s->first, s->end, pictures, encode, stopped,
                        &s->error, &s->failure)
                && ((s->writer->endPictures(s->end) && s->writer->finish())
                    || failWriting(
                        &s->error, &s->failure, s->writer->error(), s->writer->fileFailure()));
            s->decoder.reset();
        });
    }

    // The first section is written here as it is encoded, with the sound beside it.
    const auto encode = [&](std::vector<Job>& batch) {
        for (Job& job : batch) {
            if (!writer->writePicture(job.picture.get(), job.frame))
                return failWriting(error, failure, writer->error(), writer->fileFailure());
            if (!soundUntil(job.frame))
                return false;
        }
        report(batch.back().frame + 1);
        return true;
    };
    if (!exportSection(plan, *decoder, 0, firstEnd, pictures, encode, stopped, error, failure))
        return false;
    decoder.reset();
    if (!writer->endPictures(firstEnd))
        return failWriting(error, failure, writer->error(), writer->fileFailure());
    const auto enter = [&spec](const char* step) {
        if (spec.entering)
            spec.entering(step);
    };
    const auto cancelled
        = [&] { return fail(error, failure, MovieExportFailure::cancelled, "cancelled"); };
    // Then each later one, once it is all encoded.
    if (!later.empty())
        enter("join");
    for (const auto& s : later) {
        while (s->task.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            report(firstEnd);
        if (!s->ok) {
            if (error)
                *error = s->error;
            if (failure)
                *failure = s->failure;
            return false;
        }
        bool written = true;
        const bool copied = s->spool->replay([&](AVPacket* p) {
            if (stopped())
                return written = cancelled();
            const int64_t shownAt = p->pts;
            written = writer->writeEncoded(p)
                ? soundUntil(shownAt)
                : failWriting(error, failure, writer->error(), writer->fileFailure());
            return written;
        });
        if (!written)
            return false;
        if (!copied)
            return fail(error, failure, MovieExportFailure::encoding,
                "a section of the movie could not be read back");
    }
    if (sound && !soundTo(sound->length()))
        return false;
    enter("index");
    if (stopped())
        return cancelled();
    // A failure is told as itself, or as the stop's doing where the stop cut a transfer
    // short, whenever the stop came.
    if (!writer->finish())
        return failWriting(error, failure, writer->error(), writer->fileFailure());
    // A rewrite cut short may still answer that it went well: the file is not kept.
    if (stopped())
        return cancelled();
    if (!part.commit()) {
        const int why = errno;
        return fail(error, failure, MovieExportFailure::placing, std::strerror(why), why);
    }
    return true;
}
} // namespace

bool exportMovie(const MovieExportSpec& spec, const std::filesystem::path& destination,
    const std::function<void(double)>& progress, std::string* error, MovieExportFailure* failure)
{
    MovieExportFailure why;
    if (exportMovieUntilStopped(spec, destination, progress, error, &why))
        return true;
    // A stop also cuts the file's own transfers short, which some of FFmpeg's steps report
    // as a failure of their own, with no reason from the system. A failure the system gave
    // a reason for (a full disk, a folder that is not there) came by itself, stop or not.
    if (why.kind == MovieExportFailure::encoding && why.osError == 0 && spec.stopped
        && spec.stopped())
        return fail(error, failure, MovieExportFailure::cancelled, "cancelled");
    if (failure)
        *failure = why;
    return false;
}

#include "media/VideoFrameReader.h"

#include "media/PictureMemory.h"
#include "media/VideoDecoder.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace
{
// How far back from the picture held a request counts as a step, and how many pictures
// before it such a step keeps.
constexpr double kStepBack = 0.5;
constexpr int kKeptBehind = 8;
} // namespace

struct VideoFrameReader::State {
    std::unique_ptr<VideoDecoder> decoder;
    ff::Sws sws;
    QSize maxSize;
    double frameDuration = 1.0 / 30;
    double duration = 0;
    // When the first picture is due; the time before it shows that picture too.
    double firstTime = 0;
    // The picture the decoder stands on and, when the last read went one too far, the
    // picture after it; both still to be converted.
    ff::Frame current{av_frame_alloc()};
    ff::Frame ahead{av_frame_alloc()};
    bool hasCurrent = false;
    bool hasAhead = false;
    // The last picture handed out, and when the next one starts (unknown: nothing).
    std::optional<VideoFrame> held;
    std::optional<double> heldUntil;
    long long decoded = 0;
    bool warm = false;
    // Pictures handed out lately whose end is known, newest last: stepping back over them
    // costs nothing, where the decoder would have to start again at the key frame.
    struct Recent {
        VideoFrame frame;
        double until = 0;
    };
    std::deque<Recent> recent;
    qsizetype recentBytes = 0;
    static constexpr qsizetype kRecentBytes = 48 << 20;
    // Pictures that have left `recent` and that nobody else holds: the next pictures are
    // converted into them rather than into fresh memory, whose pages would each fault.
    std::vector<QImage> spare;
    static constexpr size_t kSpares = 2;

    void remember(const VideoFrame& frame, double until)
    {
        for (const Recent& r : recent) {
            if (r.frame.seconds == frame.seconds)
                return;
        }
        recent.push_back({frame, until});
        recentBytes += frame.image.sizeInBytes();
        while (recent.size() > 1 && recentBytes > kRecentBytes) {
            recentBytes -= recent.front().frame.image.sizeInBytes();
            QImage old = std::move(recent.front().frame.image);
            recent.pop_front();
            if (old.isDetached() && spare.size() < kSpares)
                spare.push_back(std::move(old));
        }
    }

    const Recent* recall(double t, double eps) const
    {
        for (const Recent& r : recent) {
            if (r.frame.seconds <= t + eps && t < r.until - eps)
                return &r;
        }
        return nullptr;
    }

    void forget()
    {
        held.reset();
        recent.clear();
        recentBytes = 0;
        spare.clear();
    }

    double seconds(const AVFrame* f) const { return decoder->seconds(f); }

    // Where the decoder stands: the newest picture it has produced.
    std::optional<double> position() const
    {
        if (hasAhead)
            return seconds(ahead.get());
        if (hasCurrent)
            return seconds(current.get());
        return std::nullopt;
    }

    // Where the last key frame at or before `t` starts decoding, from the container's index
    // (its decoding time, which comes before the time it is shown).
    std::optional<double> keyFrameBefore(double t) const
    {
        AVStream* s = decoder->stream();
        const double base = av_q2d(s->time_base);
        const int64_t offset = decoder->origin();
        const int64_t ts = int64_t(std::floor(t / base)) + offset;
        const int i = av_index_search_timestamp(s, ts, AVSEEK_FLAG_BACKWARD);
        if (i < 0)
            return std::nullopt;
        const AVIndexEntry* e = avformat_index_get_entry(s, i);
        return e ? std::optional<double>(double(e->timestamp - offset) * base) : std::nullopt;
    }

    void jump(double t)
    {
        decoder->seek(std::max(0.0, t));
        hasCurrent = hasAhead = false;
        av_frame_unref(current.get());
        av_frame_unref(ahead.get());
    }

    bool forwardIsCheaper(double t) const
    {
        const std::optional<double> newest = position();
        const std::optional<double> from
            = hasCurrent ? std::optional<double>(seconds(current.get())) : newest;
        if (!from || t < *from)
            return false;
        if (const std::optional<double> key = keyFrameBefore(t))
            return *key <= *newest + 1e-6;
        // No index: decode on over short distances only.
        return t - *newest < 2.0;
    }

    QImage convert(const AVFrame* f)
    {
        QSize size(f->width, f->height);
        const int rotation = decoder->rotation();
        if (maxSize.isValid() && !maxSize.isEmpty()) {
            // The limit applies to the picture as shown, so turn it for a quarter turn.
            const QSize shown = rotation % 180 ? size.transposed() : size;
            if (shown.width() > maxSize.width() || shown.height() > maxSize.height()) {
                QSize fit = shown.scaled(maxSize, Qt::KeepAspectRatio);
                fit = fit.expandedTo({2, 2});
                size = rotation % 180 ? fit.transposed() : fit;
            }
        }
        QImage reuse;
        const auto fits = std::find_if(spare.begin(), spare.end(),
            [size](const QImage& i) { return i.size() == size && pictureMemory::fitsWriter(i); });
        if (fits != spare.end()) {
            reuse = std::move(*fits);
            spare.erase(fits);
        }
        QImage image = pictureMemory::convert(
            sws, f, size, QImage::Format_RGB32, SWS_BILINEAR, std::move(reuse));
        if (image.isNull())
            return {};
        if (rotation != 0)
            image = image.transformed(QTransform().rotate(rotation));
        return image;
    }
};

VideoFrameReader::VideoFrameReader(std::unique_ptr<State> state)
    : s_(std::move(state))
{
}

VideoFrameReader::~VideoFrameReader() = default;

std::unique_ptr<VideoFrameReader> VideoFrameReader::open(const std::filesystem::path& path)
{
    auto decoder = VideoDecoder::open(path);
    if (!decoder)
        return nullptr;
    auto s = std::make_unique<State>();
    const AVStream* stream = decoder->stream();
    AVRational rate = stream->avg_frame_rate;
    // The base rate is exact for a steady stream; the average drifts with B-frames and
    // edit lists, so it serves only when the base rate is missing or implausible.
    const AVRational base = stream->r_frame_rate;
    if (base.num > 0 && base.den > 0 && av_q2d(base) <= 240)
        rate = base;
    if (rate.num > 0 && rate.den > 0)
        s->frameDuration = av_q2d(av_inv_q(rate));
    s->firstTime = decoder->firstTime();
    if (stream->duration > 0)
        s->duration = s->firstTime + double(stream->duration) * av_q2d(stream->time_base);
    else if (decoder->input()->duration > 0)
        s->duration = double(decoder->input()->duration) / AV_TIME_BASE;
    s->decoder = std::move(decoder);
    return std::unique_ptr<VideoFrameReader>(new VideoFrameReader(std::move(s)));
}

void VideoFrameReader::setMaxSize(QSize size)
{
    if (size == s_->maxSize)
        return;
    s_->maxSize = size;
    s_->forget();
}

double VideoFrameReader::frameDuration() const
{
    return s_->frameDuration;
}

double VideoFrameReader::duration() const
{
    return s_->duration;
}

void VideoFrameReader::warmUp(const std::function<bool()>& interrupted)
{
    State& s = *s_;
    // Once only: cut short, it would cost every request that cuts it a fresh start from
    // the key frame, and the requests warm the decoder up themselves anyway.
    if (s.warm)
        return;
    s.warm = true;
    // Enough pictures for every decoding thread to take two.
    const int count = 2 * std::max(1, s.decoder->codec()->thread_count) + 4;
    int i = 0;
    for (; i < count; ++i) {
        if ((interrupted && interrupted()) || !s.decoder->next())
            break;
    }
    // The decoder no longer stands where the state says: start the next request afresh.
    if (i > 0)
        s.jump(0);
}

long long VideoFrameReader::decodedCount() const
{
    return s_->decoded;
}

std::optional<VideoFrame> VideoFrameReader::frameAt(double t)
{
    State& s = *s_;
    if (!std::isfinite(t))
        t = 0;
    t = std::max(t, s.firstTime);
    // A tenth of a millisecond absorbs the rounding of times through the stream's time
    // base without taking the next frame for the one before.
    const double eps = 1e-4;
    if (s.held && s.held->seconds <= t + eps) {
        const double until = s.heldUntil.value_or(s.held->seconds + s.frameDuration);
        if (t < until - eps)
            return s.held;
    }
    if (const State::Recent* r = s.recall(t, eps)) {
        s.held = r->frame;
        s.heldUntil = r->until;
        return s.held;
    }

    // The demuxer finds the key frame before a time itself.
    if (!s.forwardIsCheaper(t))
        s.jump(t);
    // A short step back from the picture held is most likely one of several (the arrow
    // keys): the pictures just before the time are kept as they go by, so the next steps
    // back need no decoding. Anything else keeps only the picture asked for.
    const bool steppingBack
        = s.held && t < s.held->seconds - eps && s.held->seconds - t <= kStepBack;
    const double keepFrom = steppingBack ? t - kKeptBehind * s.frameDuration
                                         : std::numeric_limits<double>::infinity();
    // Frames two before the time (or before those kept) and earlier are only passed over:
    // those that no other frame needs are not decoded at all.
    s.decoder->skipUnreferencedBefore(std::min(t - 2 * s.frameDuration, keepFrom));
    // The picture the decoder stands on is about to be replaced by the next one, which
    // tells where it ends.
    const auto keepCurrent = [&](double next) {
        if (!s.hasCurrent || s.seconds(s.current.get()) < keepFrom - eps)
            return;
        QImage image = s.convert(s.current.get());
        if (!image.isNull())
            s.remember({std::move(image), s.seconds(s.current.get())}, next);
    };
    // When a jump lands after the time (an index that is off, an open GOP), jump again
    // further back, a few times at most.
    double backoff = 1.0;
    for (int attempt = 0;; ++attempt) {
        bool overshot = false;
        for (;;) {
            if (s.hasAhead) {
                if (s.seconds(s.ahead.get()) > t + eps) {
                    // Still in the future: the current picture is the one shown.
                    overshot = !s.hasCurrent;
                    break;
                }
                keepCurrent(s.seconds(s.ahead.get()));
                av_frame_unref(s.current.get());
                av_frame_move_ref(s.current.get(), s.ahead.get());
                s.hasAhead = false;
                s.hasCurrent = true;
                continue;
            }
            AVFrame* f = s.decoder->next();
            if (!f)
                break;
            ++s.decoded;
            if (s.seconds(f) <= t + eps) {
                keepCurrent(s.seconds(f));
                av_frame_unref(s.current.get());
                av_frame_ref(s.current.get(), f);
                s.hasCurrent = true;
                continue;
            }
            av_frame_unref(s.ahead.get());
            av_frame_ref(s.ahead.get(), f);
            s.hasAhead = true;
            overshot = !s.hasCurrent;
            break;
        }
        if (s.hasCurrent || !overshot || t <= eps || attempt >= 3)
            break;
        s.jump(t - backoff);
        backoff *= 4;
    }

    const AVFrame* shown = s.hasCurrent ? s.current.get() : s.hasAhead ? s.ahead.get() : nullptr;
    if (!shown)
        return std::nullopt;
    QImage image = s.convert(shown);
    if (image.isNull())
        return std::nullopt;
    s.held = VideoFrame{std::move(image), s.seconds(shown)};
    s.heldUntil.reset();
    if (s.hasCurrent && s.hasAhead) {
        s.heldUntil = s.seconds(s.ahead.get());
        s.remember(*s.held, *s.heldUntil);
    }
    return s.held;
}

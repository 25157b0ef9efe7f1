#include "media/SoundTrackFeed.h"

#include "media/AudioFileDecoder.h"
#include "media/TempoFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::unique_ptr<SoundTrackFeed> SoundTrackFeed::open(const std::filesystem::path& path, bool loop)
{
    auto decoder = AudioFileDecoder::open(path, kRate);
    if (!decoder)
        return nullptr;
    return std::unique_ptr<SoundTrackFeed>(new SoundTrackFeed(std::move(decoder), loop));
}

SoundTrackFeed::SoundTrackFeed(std::unique_ptr<AudioFileDecoder> decoder, bool loop)
    : decoder_(std::move(decoder))
    , loop_(loop)
{
    duration_ = std::max(0.0, decoder_->duration());
    worker_.start(
        [this] {
            return active_ && !ended_
                && (generation_ != served_ || int(buffer_.size()) < kBufferFrames);
        },
        [this](std::unique_lock<std::mutex>& lock) { return fill(lock); });
}

SoundTrackFeed::~SoundTrackFeed()
{
    worker_.stop();
}

void SoundTrackFeed::start(double seconds, double tempo)
{
    std::lock_guard guard(worker_.mutex());
    from_ = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    tempo_ = tempo > 0 && std::isfinite(tempo) ? tempo : 1.0;
    position_ = from_;
    buffer_.clear();
    active_ = true;
    ended_ = false;
    ++generation_;
    worker_.wake();
}

void SoundTrackFeed::stop()
{
    std::lock_guard guard(worker_.mutex());
    active_ = false;
    buffer_.clear();
    ++generation_;
}

bool SoundTrackFeed::active() const
{
    std::lock_guard guard(worker_.mutex());
    return active_;
}

double SoundTrackFeed::position() const
{
    std::lock_guard guard(worker_.mutex());
    return position_;
}

int SoundTrackFeed::take(float* out, int frames)
{
    std::lock_guard guard(worker_.mutex());
    const int n = int(std::min<size_t>(size_t(std::max(frames, 0)), buffer_.size()));
    std::copy_n(buffer_.begin(), n, out);
    buffer_.erase(buffer_.begin(), buffer_.begin() + n);
    position_ += double(n) / kRate * tempo_;
    if (loop_ && duration_ > 0 && position_ >= duration_)
        position_ = std::fmod(position_, duration_);
    worker_.wake();
    return n;
}

bool SoundTrackFeed::waitReady(int frames, int timeoutMs) const
{
    return worker_.waitUntil(
        [&] { return int(buffer_.size()) >= frames || ended_ || !active_; }, timeoutMs);
}

bool SoundTrackFeed::fill(std::unique_lock<std::mutex>& lock)
{
    constexpr int kBlock = 1024;
    const bool restart = generation_ != served_;
    const quint64 generation = generation_;
    const double from = from_;
    const double speed = tempo_;
    served_ = generation;
    lock.unlock();

    if (restart) {
        decoder_->seek(from);
        tempoFilter_.reset();
        if (std::fabs(speed - 1.0) > 1e-3)
            tempoFilter_ = TempoFilter::create(kRate, 1, speed);
    }
    std::vector<float> block(kBlock);
    int64_t got = decoder_->read(block.data(), kBlock);
    bool ended = false;
    if (got <= 0 && loop_ && duration_ > 0) {
        // Music starts again from the top.
        decoder_->seek(0);
        got = decoder_->read(block.data(), kBlock);
    }
    std::vector<float> out;
    if (got > 0) {
        if (tempoFilter_)
            tempoFilter_->push(block.data(), int(got), out);
        else
            out.assign(block.begin(), block.begin() + got);
    } else {
        if (tempoFilter_)
            tempoFilter_->flush(out);
        ended = true;
    }

    lock.lock();
    // A start or stop while this block was decoded makes it stale.
    if (generation == generation_) {
        buffer_.insert(buffer_.end(), out.begin(), out.end());
        ended_ = ended;
    }
    return true;
}

#include "media/TimelineMix.h"

#include "media/AudioFileDecoder.h"

#include <algorithm>
#include <cmath>

struct TimelineMix::Placed {
    std::unique_ptr<AudioFileDecoder> decoder;
    int64_t start = 0;
    // The decoder has nothing more from where it stands (its file ended or broke).
    bool exhausted = false;
};

TimelineMix::TimelineMix(std::vector<Source> sources, double length)
    : length_(std::max<int64_t>(0, std::llround(length * kRate)))
{
    for (Source& s : sources) {
        if (s.decoder)
            sources_.push_back({std::move(s.decoder), std::llround(s.offset * kRate), false});
    }
}

TimelineMix::~TimelineMix() = default;

void TimelineMix::seek(double seconds)
{
    position_ = std::clamp<int64_t>(std::llround(seconds * kRate), 0, length_);
    for (Placed& s : sources_) {
        const int64_t local = std::max<int64_t>(0, position_ - s.start);
        s.exhausted = !s.decoder->seek(double(local) / kRate);
    }
}

int64_t TimelineMix::render(float* out, int64_t frames)
{
    const int64_t n = std::clamp<int64_t>(length_ - position_, 0, frames);
    std::fill_n(out, n, 0.0f);
    for (Placed& s : sources_) {
        // The part of [position, position + n) at or after the file's start.
        const int64_t from = std::max<int64_t>(0, s.start - position_);
        if (s.exhausted || from >= n)
            continue;
        const int64_t want = n - from;
        scratch_.resize(size_t(want));
        int64_t got = 0;
        while (got < want) {
            const int64_t r = s.decoder->read(scratch_.data() + got, want - got);
            if (r <= 0) {
                s.exhausted = true;
                break;
            }
            got += r;
        }
        for (int64_t i = 0; i < got; ++i)
            out[from + i] += scratch_[size_t(i)];
    }
    for (int64_t i = 0; i < n; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    position_ += n;
    return n;
}

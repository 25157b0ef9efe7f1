#include "media/WaveformExtractor.h"

#include "media/AudioFileDecoder.h"
#include "media/VideoProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int kRate = 8000;
// A file quieter than this is drawn at its true height rather than blown up to full scale.
constexpr float kQuietFloor = 0.05f;
} // namespace

std::vector<float> extractWaveform(
    const std::filesystem::path& path, int bins, const std::function<bool()>& stopped)
{
    if (bins <= 0)
        return {};
    const auto info = probeVideo(path);
    if (!info || !info->hasAudio || info->duration <= 0)
        return {};
    auto decoder = AudioFileDecoder::open(path, kRate);
    if (!decoder)
        return {};

    const int64_t total = int64_t(info->duration * kRate);
    const int64_t perBin = std::max<int64_t>(1, total / bins);
    std::vector<float> peaks(size_t(bins), 0.0f);
    std::vector<float> block(4096);
    int64_t n = 0;
    for (;;) {
        if (stopped && stopped())
            return {};
        const int64_t got = decoder->read(block.data(), int64_t(block.size()));
        if (got <= 0)
            break;
        for (int64_t k = 0; k < got; ++k) {
            // Through 16-bit samples, so full scale in either direction reads as 1.
            const long s
                = std::clamp(std::lround(double(block[size_t(k)]) * 32768.0), -32768L, 32767L);
            const float value = float(std::labs(s)) / 32768.0f;
            const size_t bin = size_t(std::min<int64_t>((n + k) / perBin, bins - 1));
            peaks[bin] = std::max(peaks[bin], value);
        }
        n += got;
    }
    const float top = *std::max_element(peaks.begin(), peaks.end());
    const float scale = std::max(top, kQuietFloor);
    for (float& p : peaks)
        p = std::min(std::sqrt(p / scale), 1.0f);
    return peaks;
}

#include "meeting/recorder/MeetingAudioMix.h"

#include "core/AtomicFile.h"
#include "media/AacFileWriter.h"
#include "media/AudioFileDecoder.h"
#include "meeting/recorder/MeetingAudioFiles.h"
#include "meeting/recorder/MeetingAudioFormat.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace MeetingAudioMix
{

namespace
{
constexpr int mixRate = MeetingAudio::fileSampleRate;
constexpr int mixBitRate = 48000;
constexpr int64_t blockFrames = 32768;

struct Source {
    std::unique_ptr<AudioFileDecoder> decoder;
    int64_t offset = 0; // frames of the mix before the channel's first sample
    bool ended = false;
};

// Two loud channels can add up beyond full scale. The gain drops at once to keep each
// sample under the ceiling and recovers over a tenth of a second; a smooth gain, unlike
// clipping or bending each sample, adds no harmonics for the encoder to ring on.
class Limiter
{
public:
    void apply(float* samples, int64_t count)
    {
        for (int64_t i = 0; i < count; ++i) {
            const float a = std::fabs(samples[i]);
            if (a * gain_ > ceiling)
                gain_ = ceiling / a;
            samples[i] *= gain_;
            gain_ += (1.0f - gain_) * release;
        }
    }

private:
    static constexpr float ceiling = 0.9f;
    static constexpr float release = 1.0f / (0.1f * mixRate);
    float gain_ = 1;
};

bool mixInto(std::vector<Source>& sources, AacFileWriter& writer)
{
    std::vector<float> sum(static_cast<size_t>(blockFrames));
    std::vector<float> piece(static_cast<size_t>(blockFrames));
    Limiter limiter;
    for (int64_t at = 0;; at += blockFrames) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        int64_t blockEnd = 0; // frames of this block that hold anything, silence included
        bool more = false;
        for (auto& s : sources) {
            if (s.ended)
                continue;
            more = true;
            const int64_t skip = std::clamp<int64_t>(s.offset - at, 0, blockFrames);
            blockEnd = std::max(blockEnd, skip);
            if (skip == blockFrames)
                continue;
            const int64_t got = s.decoder->read(piece.data(), blockFrames - skip);
            if (got < 0)
                return false;
            if (got < blockFrames - skip)
                s.ended = true;
            for (int64_t i = 0; i < got; ++i)
                sum[size_t(skip + i)] += piece[size_t(i)];
            blockEnd = std::max(blockEnd, skip + got);
        }
        if (!more)
            return true;
        limiter.apply(sum.data(), blockEnd);
        if (blockEnd > 0 && !writer.write(sum.data(), blockEnd))
            return false;
    }
}
} // namespace

std::optional<QString> mix(
    const Meeting& meeting, const QString& meetingFolder, const QString& workFolder)
{
    std::vector<Source> sources;
    for (MeetingChannel channel : MeetingChannels::allCases()) {
        const auto path = MeetingAudioFiles::audioPath(channel, meetingFolder);
        if (!path)
            continue;
        Source s;
        s.decoder = AudioFileDecoder::open(path->toStdString(), mixRate);
        if (!s.decoder)
            continue;
        const double offset = meeting.audioOffsets.value(MeetingChannels::rawValue(channel), 0);
        s.offset = std::llround(std::max(0.0, offset) * mixRate);
        sources.push_back(std::move(s));
    }
    if (sources.empty())
        return std::nullopt;

    // Written under a name of its own and renamed at the end, so two exports of one
    // meeting at the same time never write into one file.
    QDir().mkpath(workFolder);
    const QString output = QDir(workFolder)
                               .filePath(meeting.id.toString(QUuid::WithoutBraces).toUpper()
                                   + QStringLiteral("-mix.m4a"));
    AtomicFile partial(output);
    if (!partial.ok())
        return std::nullopt;
    auto writer = AacFileWriter::create(
        QFile::encodeName(partial.path()).toStdString(), mixRate, mixBitRate, nullptr);
    if (!writer || !mixInto(sources, *writer) || !writer->finish())
        return std::nullopt;
    writer.reset();
    if (!partial.commit())
        return std::nullopt;
    return output;
}

bool exportTo(const Meeting& meeting, const QString& meetingFolder, const QString& workFolder,
    const QString& destination)
{
    const auto mixed = mix(meeting, meetingFolder, workFolder);
    if (!mixed)
        return false;
    QFile::remove(destination);
    return QFile::copy(*mixed, destination);
}

} // namespace MeetingAudioMix

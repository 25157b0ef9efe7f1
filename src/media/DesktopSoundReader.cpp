#include "media/DesktopSoundReader.h"

#include "media/FFmpegHandles.h"

#include <algorithm>
#include <chrono>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/time.h>
}

namespace
{
// A read that took this long waited for its packet; a shorter one found it queued.
constexpr int64_t kWaitedNs = 2000000;

int64_t steadyNs()
{
    return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

struct DesktopSoundReader::Handles {
    ff::InputContext input;
    ff::Packet packet{av_packet_alloc()};
};

std::unique_ptr<DesktopSoundReader> DesktopSoundReader::start(Sink sink, std::string* error)
{
    static const bool registered = [] {
        avdevice_register_all();
        return true;
    }();
    (void)registered;
    const auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return nullptr;
    };
    const AVInputFormat* pulse = av_find_input_format("pulse");
    if (!pulse)
        return fail("FFmpeg has no PulseAudio input");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "sample_rate", "48000", 0);
    av_dict_set(&options, "channels", "2", 0);
    // 50 ms a read: stopping waits for at most that.
    // Shorter reads woke the sound server's thread, ours and the writer's so often that
    // reading silence cost a recording a tenth of its processor time.
    av_dict_set(&options, "fragment_size", "9600", 0);
    av_dict_set(&options, "name", "Velmoratix", 0);
    av_dict_set(&options, "stream_name", "screen recording", 0);

    auto h = std::make_unique<Handles>();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        av_dict_free(&options);
        return fail("out of memory");
    }
    // The server's name for whatever output is the default now.
    const int rc = avformat_open_input(&raw, "@DEFAULT_MONITOR@", pulse, &options);
    av_dict_free(&options);
    if (rc < 0)
        return fail("cannot read the desktop's sound: " + ff::errorText(rc));
    h->input.reset(raw);
    if (raw->nb_streams != 1 || raw->streams[0]->codecpar->codec_id != AV_CODEC_ID_PCM_S16LE
        || raw->streams[0]->codecpar->ch_layout.nb_channels != 2
        || raw->streams[0]->codecpar->sample_rate != kSampleRate)
        return fail("the desktop's sound comes in an unexpected format");
    return std::unique_ptr<DesktopSoundReader>(
        new DesktopSoundReader(std::move(h), std::move(sink)));
}

DesktopSoundReader::DesktopSoundReader(std::unique_ptr<Handles> handles, Sink sink)
    : h_(std::move(handles))
    , sink_(std::move(sink))
{
    // A read waits for the next fragment; this lets it give up once stopping is asked.
    h_->input->interrupt_callback.callback = [](void* self) -> int {
        return static_cast<DesktopSoundReader*>(self)->loop_.stopping() ? 1 : 0;
    };
    h_->input->interrupt_callback.opaque = this;
    // There is always a next fragment to wait for.
    loop_.start(
        [] { return true; }, [this](std::unique_lock<std::mutex>& lock) { return readOne(lock); });
}

DesktopSoundReader::~DesktopSoundReader()
{
    loop_.stop();
}

void SoundClock::add(int count, int64_t arrivedNs, int64_t serverNs, bool waited)
{
    const int64_t first = position_;
    position_ += count;
    // Without the server's word, the block was rendered by the time it arrived.
    int64_t heard = serverNs >= 0 ? serverNs : arrivedNs - samplesNs(count);
    if (waited)
        heard = std::max(heard, arrivedNs - samplesNs(count));
    blocks_.push_back(Block{arrivedNs, first, heard - samplesNs(first)});
}

int64_t SoundClock::agreedOrigin(size_t from) const
{
    std::vector<int64_t> origins;
    for (size_t i = from; i < blocks_.size(); ++i)
        origins.push_back(blocks_[i].origin);
    std::nth_element(
        origins.begin(), origins.begin() + ptrdiff_t(origins.size() / 2), origins.end());
    return origins[origins.size() / 2];
}

std::vector<int64_t> SoundClock::take()
{
    if (blocks_.empty())
        return {};
    const int64_t newest = blocks_.back().arrivedNs;
    if (!origin_) {
        if (newest - blocks_.front().arrivedNs < kSettleNs)
            return {};
        return takeAll();
    }
    // The window: the blocks of the last kWindowNs that are taken or about to be.
    size_t old = 0;
    while (old < blocks_.size() && blocks_[old].arrivedNs < newest - kWindowNs)
        ++old;
    blocks_.erase(blocks_.begin(), blocks_.begin() + ptrdiff_t(old));
    untaken_ -= std::min(untaken_, old);
    if (newest - blocks_.front().arrivedNs >= kWindowNs / 2) {
        const int64_t agreed = agreedOrigin(0);
        if (std::abs(agreed - *origin_) > kRetimeNs)
            origin_ = agreed;
    }
    std::vector<int64_t> heard;
    for (size_t i = untaken_; i < blocks_.size(); ++i)
        heard.push_back(*origin_ + samplesNs(blocks_[i].first));
    untaken_ = blocks_.size();
    return heard;
}

std::vector<int64_t> SoundClock::takeAll()
{
    if (blocks_.empty())
        return {};
    if (!origin_) {
        // The blocks after the server's word settled, or the later half of a short stream.
        size_t from = 0;
        while (from < blocks_.size()
            && blocks_[from].arrivedNs < blocks_.front().arrivedNs + kTrustAfterNs)
            ++from;
        origin_ = agreedOrigin(from < blocks_.size() ? from : blocks_.size() / 2);
    }
    std::vector<int64_t> heard;
    for (size_t i = untaken_; i < blocks_.size(); ++i)
        heard.push_back(*origin_ + samplesNs(blocks_[i].first));
    untaken_ = blocks_.size();
    return heard;
}

bool DesktopSoundReader::readOne(std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    AVPacket* packet = h_->packet.get();
    const int64_t askedNs = steadyNs();
    const bool read = av_read_frame(h_->input.get(), packet) >= 0;
    const int64_t arrivedNs = steadyNs();
    const int64_t wallUs = av_gettime();
    const int count = read ? packet->size / 4 : 0;
    if (count > 0) {
        std::vector<float> samples(size_t(count) * 2);
        const auto* pcm = reinterpret_cast<const int16_t*>(packet->data);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(pcm[i]) / 32768.0f;
        held_.push_back(std::move(samples));
        // The pulse input stamps a packet with the wall-clock time (microseconds) at which
        // its first sample was captured, by the stream's latency.
        const int64_t serverNs
            = packet->dts == AV_NOPTS_VALUE ? -1 : arrivedNs - (wallUs - packet->dts) * 1000;
        clock_.add(count, arrivedNs, serverNs, arrivedNs - askedNs >= kWaitedNs);
    }
    if (read)
        av_packet_unref(packet);
    if (!loop_.stopping())
        handOn(clock_.take());
    lock.lock();
    return read;
}

void DesktopSoundReader::handOn(const std::vector<int64_t>& heardNs)
{
    for (const int64_t heard : heardNs) {
        const std::vector<float>& samples = held_.front();
        sink_(samples.data(), int(samples.size() / 2), heard);
        held_.pop_front();
    }
}

void DesktopSoundReader::finish()
{
    loop_.stop();
    handOn(clock_.takeAll());
}

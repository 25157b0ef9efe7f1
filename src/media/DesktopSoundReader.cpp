#include "media/DesktopSoundReader.h"

#include "media/FFmpegHandles.h"

#include <algorithm>
#include <chrono>

extern "C" {
#include <libavdevice/avdevice.h>
}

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
    // 50 ms a read: stopping waits for at most that, and the sound keeps its time (a block's
    // lateness is measured against the pause threshold of SoundClock, six times as long).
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

int64_t SoundClock::place(int count, int64_t arrivedNs)
{
    const int64_t first = position_;
    position_ += count;
    const int64_t origin = arrivedNs - samplesNs(position_);
    originNs_ = std::min(originNs_, origin);
    leastLateNs_ = std::min(leastLateNs_, origin - originNs_);
    windowSamples_ += count;
    if (windowSamples_ >= rate_ / 2) {
        if (leastLateNs_ >= kPauseNs)
            originNs_ += leastLateNs_;
        leastLateNs_ = INT64_MAX;
        windowSamples_ = 0;
    }
    return originNs_ + samplesNs(first);
}

bool DesktopSoundReader::readOne(std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    AVPacket* packet = h_->packet.get();
    const bool read = av_read_frame(h_->input.get(), packet) >= 0;
    const int64_t arrived
        = std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
    const int count = read ? packet->size / 4 : 0;
    if (read) {
        samples_.resize(size_t(count) * 2);
        const auto* pcm = reinterpret_cast<const int16_t*>(packet->data);
        for (size_t i = 0; i < samples_.size(); ++i)
            samples_[i] = float(pcm[i]) / 32768.0f;
        const int64_t played = clock_.place(count, arrived);
        av_packet_unref(packet);
        if (!loop_.stopping() && count > 0)
            sink_(samples_.data(), count, played);
    }
    lock.lock();
    return read;
}

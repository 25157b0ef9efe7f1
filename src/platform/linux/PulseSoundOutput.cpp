#include "platform/linux/PulseSoundOutput.h"

namespace
{
constexpr pa_sample_spec outputSpec{
    PA_SAMPLE_FLOAT32LE, SoundOutput::kRate, uint8_t(SoundOutput::kChannels)};
// What the server holds of ours, the sink's part included: enough that a machine busy on
// every core does not let it run dry between two of our turns (at 150 ms it did, a few
// times in twenty), short enough that a new stream is heard within a third of a second.
constexpr pa_usec_t kTargetLatencyUs = 250'000;
} // namespace

std::unique_ptr<SoundOutput> SoundOutput::create(Fill fill)
{
    return PulseSoundOutput::connect(std::move(fill));
}

std::unique_ptr<PulseSoundOutput> PulseSoundOutput::connect(Fill fill)
{
    QString error;
    std::unique_ptr<PulseConnection> pulse = PulseConnection::connect("Velmoratix", &error);
    if (!pulse) {
        qInfo("Velmoratix sound output: %s", qPrintable(error));
        return nullptr;
    }
    return std::unique_ptr<PulseSoundOutput>(
        new PulseSoundOutput(std::move(pulse), std::move(fill)));
}

PulseSoundOutput::PulseSoundOutput(std::unique_ptr<PulseConnection> pulse, Fill fill)
    : pulse_(std::move(pulse))
    , fill_(std::move(fill))
{
}

PulseSoundOutput::~PulseSoundOutput()
{
    {
        PulseLock lock(*pulse_);
        closeStream();
    }
    pulse_->stopThread();
}

bool PulseSoundOutput::restart(const std::function<void()>& beforeStart)
{
    PulseLock lock(*pulse_);
    closeStream();
    if (beforeStart)
        beforeStart();
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(pulse_->context())))
        return false;
    stream_ = pa_stream_new(pulse_->context(), "Video preview", &outputSpec, nullptr);
    if (!stream_)
        return false;
    written_ = 0;
    pa_stream_set_write_callback(stream_, &PulseSoundOutput::onWrite, this);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(kTargetLatencyUs, &outputSpec));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        closeStream();
        return false;
    }
    return true;
}

void PulseSoundOutput::stop()
{
    PulseLock lock(*pulse_);
    closeStream();
}

bool PulseSoundOutput::streaming() const
{
    PulseLock lock(*pulse_);
    return stream_ != nullptr;
}

int64_t PulseSoundOutput::played() const
{
    PulseLock lock(*pulse_);
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return 0;
    pa_usec_t usec = 0;
    if (pa_stream_get_time(stream_, &usec) < 0)
        return 0;
    return int64_t(usec * kRate / 1'000'000);
}

void PulseSoundOutput::onWrite(pa_stream* stream, size_t bytes, void* self)
{
    auto* out = static_cast<PulseSoundOutput*>(self);
    if (stream != out->stream_)
        return;
    const int frames = int(bytes / (sizeof(float) * kChannels));
    if (frames <= 0)
        return;
    out->scratch_.resize(size_t(frames) * kChannels);
    out->fill_(out->scratch_.data(), frames, out->written_);
    pa_stream_write(stream, out->scratch_.data(), size_t(frames) * kChannels * sizeof(float),
        nullptr, 0, PA_SEEK_RELATIVE);
    out->written_ += frames;
}

void PulseSoundOutput::closeStream()
{
    if (!stream_)
        return;
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

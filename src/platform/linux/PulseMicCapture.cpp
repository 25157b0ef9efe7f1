#include "platform/linux/PulseMicCapture.h"

#include <pulse/rtclock.h>

namespace
{
constexpr pa_sample_spec meetingSpec{PA_SAMPLE_FLOAT32LE, MicCapture::sampleRate, 1};

// The default input's name, or empty when there is none.
std::string defaultSource(PulseConnection& pulse)
{
    struct Answer {
        PulseConnection* pulse;
        std::string name;
    } answer{&pulse, {}};
    pulse.await(pa_context_get_server_info(
        pulse.context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* a = static_cast<Answer*>(data);
            if (info && info->default_source_name)
                a->name = info->default_source_name;
            a->pulse->signal();
        },
        &answer));
    return answer.name;
}
} // namespace

bool PulseMicCapture::hasInput()
{
    QString error;
    const std::unique_ptr<PulseConnection> pulse
        = PulseConnection::connect("Velmoratix microphone check", &error);
    if (!pulse)
        return false;
    bool found = false;
    {
        PulseLock lock(*pulse);
        found = !defaultSource(*pulse).empty();
    }
    pulse->stopThread();
    return found;
}

PulseMicCapture::~PulseMicCapture()
{
    stop();
}

std::optional<QString> PulseMicCapture::start()
{
    if (pulse_)
        return std::nullopt;
    QString error;
    pulse_ = PulseConnection::connect("Velmoratix microphone", &error);
    if (!pulse_)
        return error;
    // A server that goes away takes every input with it: no restart here can help.
    pulse_->setOnFailed([this] {
        if (!stopped_ && !serverGone_) {
            serverGone_ = true;
            if (onStop_)
                onStop_(QStringLiteral("the sound server went away"));
        }
    });
    PulseLock lock(*pulse_);
    const std::string source = defaultSource(*pulse_);
    if (source.empty())
        return QStringLiteral("no input device");
    if (!open(source.c_str()))
        return QStringLiteral("the input %1 cannot be recorded: %2")
            .arg(QString::fromStdString(source), pulse_->lastError());
    pa_context_set_subscribe_callback(pulse_->context(), &onSubscription, this);
    pulse_->await(pa_context_subscribe(
        pulse_->context(),
        pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE),
        [](pa_context*, int, void* self) { static_cast<PulseMicCapture*>(self)->pulse_->signal(); },
        this));
    return std::nullopt;
}

void PulseMicCapture::stop()
{
    if (!pulse_)
        return;
    {
        PulseLock lock(*pulse_);
        stopped_ = true; // a restart still pending finds this and does nothing
        pa_context_set_subscribe_callback(pulse_->context(), nullptr, nullptr);
        if (stream_) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }
    pulse_->stopThread();
    pulse_.reset();
}

int PulseMicCapture::restarts()
{
    if (!pulse_)
        return restarts_;
    PulseLock lock(*pulse_);
    return restarts_;
}

QString PulseMicCapture::source()
{
    if (!pulse_)
        return {};
    PulseLock lock(*pulse_);
    return QString::fromStdString(source_);
}

bool PulseMicCapture::open(const char* source)
{
    pa_stream* stream
        = pa_stream_new(pulse_->context(), "Meeting microphone", &meetingSpec, nullptr);
    if (!stream)
        return false;
    const pa_buffer_attr attr = pulseFragments(sampleRate / 50);
    pa_stream_set_read_callback(stream, &onRead, this);
    pa_stream_set_state_callback(stream, &onState, this);
    if (pa_stream_connect_record(stream, source, &attr,
            pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE))
        < 0) {
        pa_stream_unref(stream);
        return false;
    }
    stream_ = stream;
    source_ = source;
    return true;
}

void PulseMicCapture::scheduleRestart()
{
    // Several changes in a row give one restart.
    if (stopped_ || restartPending_)
        return;
    restartPending_ = true;
    pa_context_rttime_new(
        pulse_->context(), pa_rtclock_now() + restartDelayMs * PA_USEC_PER_MSEC,
        [](pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self) {
            api->time_free(event);
            static_cast<PulseMicCapture*>(self)->restart();
        },
        this);
}

void PulseMicCapture::restart()
{
    restartPending_ = false;
    if (stopped_)
        return;
    if (stream_) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        if (pa_stream_get_state(stream_) == PA_STREAM_READY
            || pa_stream_get_state(stream_) == PA_STREAM_CREATING)
            pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    ++restarts_;
    source_.clear();
    // The default input is asked for again here, on the event thread.
    pa_operation* op = pa_context_get_server_info(
        pulse_->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* self = static_cast<PulseMicCapture*>(data);
            if (!self->stopped_ && info && info->default_source_name)
                self->open(info->default_source_name);
        },
        this);
    if (op)
        pa_operation_unref(op);
}

void PulseMicCapture::checkDefault()
{
    pa_operation* op = pa_context_get_server_info(
        pulse_->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* self = static_cast<PulseMicCapture*>(data);
            if (info && info->default_source_name && self->source_ != info->default_source_name)
                self->scheduleRestart();
        },
        this);
    if (op)
        pa_operation_unref(op);
}

void PulseMicCapture::onSubscription(
    pa_context*, pa_subscription_event_type_t event, uint32_t, void* data)
{
    auto* self = static_cast<PulseMicCapture*>(data);
    if (self->stopped_)
        return;
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // The server changes when its default input does; an input coming or going may be
    // the one recorded.
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER
        || (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE)
        self->checkDefault();
}

void PulseMicCapture::onRead(pa_stream* stream, size_t, void* data)
{
    auto* self = static_cast<PulseMicCapture*>(data);
    pulseReadAll(stream, [self](const float* samples, int64_t frames) {
        if (self->onBuffer_)
            self->onBuffer_(samples, frames, sampleRate);
    });
}

void PulseMicCapture::onState(pa_stream* stream, void* data)
{
    // The recorded input went away (unplugged): move to whatever is the default now.
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        static_cast<PulseMicCapture*>(data)->scheduleRestart();
}

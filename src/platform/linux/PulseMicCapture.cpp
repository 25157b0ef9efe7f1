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
    if (m_pulse)
        return std::nullopt;
    QString error;
    m_pulse = PulseConnection::connect("Velmoratix microphone", &error);
    if (!m_pulse)
        return error;
    PulseLock lock(*m_pulse);
    const std::string source = defaultSource(*m_pulse);
    if (source.empty())
        return QStringLiteral("no input device");
    if (!open(source.c_str()))
        return QStringLiteral("the input %1 cannot be recorded: %2")
            .arg(QString::fromStdString(source), m_pulse->lastError());
    pa_context_set_subscribe_callback(m_pulse->context(), &onSubscription, this);
    m_pulse->await(pa_context_subscribe(
        m_pulse->context(),
        pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE),
        [](pa_context*, int, void* self) {
            static_cast<PulseMicCapture*>(self)->m_pulse->signal();
        },
        this));
    return std::nullopt;
}

void PulseMicCapture::stop()
{
    if (!m_pulse)
        return;
    {
        PulseLock lock(*m_pulse);
        m_stopped = true; // a restart still pending finds this and does nothing
        pa_context_set_subscribe_callback(m_pulse->context(), nullptr, nullptr);
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
    }
    m_pulse->stopThread();
    m_pulse.reset();
}

int PulseMicCapture::restarts()
{
    if (!m_pulse)
        return m_restarts;
    PulseLock lock(*m_pulse);
    return m_restarts;
}

QString PulseMicCapture::source()
{
    if (!m_pulse)
        return {};
    PulseLock lock(*m_pulse);
    return QString::fromStdString(m_source);
}

bool PulseMicCapture::open(const char* source)
{
    pa_stream* stream
        = pa_stream_new(m_pulse->context(), "Meeting microphone", &meetingSpec, nullptr);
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
    m_stream = stream;
    m_source = source;
    return true;
}

void PulseMicCapture::scheduleRestart()
{
    // Several changes in a row give one restart.
    if (m_stopped || m_restartPending)
        return;
    m_restartPending = true;
    pa_context_rttime_new(
        m_pulse->context(), pa_rtclock_now() + restartDelayMs * PA_USEC_PER_MSEC,
        [](pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self) {
            api->time_free(event);
            static_cast<PulseMicCapture*>(self)->restart();
        },
        this);
}

void PulseMicCapture::restart()
{
    m_restartPending = false;
    if (m_stopped)
        return;
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        if (pa_stream_get_state(m_stream) == PA_STREAM_READY
            || pa_stream_get_state(m_stream) == PA_STREAM_CREATING)
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    ++m_restarts;
    m_source.clear();
    // The default input is asked for again here, on the event thread.
    pa_operation* op = pa_context_get_server_info(
        m_pulse->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* self = static_cast<PulseMicCapture*>(data);
            if (!self->m_stopped && info && info->default_source_name)
                self->open(info->default_source_name);
        },
        this);
    if (op)
        pa_operation_unref(op);
}

void PulseMicCapture::checkDefault()
{
    pa_operation* op = pa_context_get_server_info(
        m_pulse->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* self = static_cast<PulseMicCapture*>(data);
            if (info && info->default_source_name && self->m_source != info->default_source_name)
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
    if (self->m_stopped)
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
        if (self->m_onBuffer)
            self->m_onBuffer(samples, frames, sampleRate);
    });
}

void PulseMicCapture::onState(pa_stream* stream, void* data)
{
    // The recorded input went away (unplugged): move to whatever is the default now.
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        static_cast<PulseMicCapture*>(data)->scheduleRestart();
}

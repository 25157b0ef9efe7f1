#include "platform/linux/PulseSystemAudioCapture.h"

#include "platform/RunningPrograms.h"

#include <algorithm>
#include <string>
#include <unistd.h>

namespace
{
constexpr pa_sample_spec meetingSpec{PA_SAMPLE_FLOAT32LE, SystemAudioCapture::sampleRate, 1};
// Buffers of 20 ms, and the size of one mixed block.
constexpr size_t blockFrames = SystemAudioCapture::sampleRate / 50;

bool ended(pa_stream* stream)
{
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

void release(pa_stream* stream)
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    if (!ended(stream))
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}
} // namespace

PulseSystemAudioCapture::~PulseSystemAudioCapture()
{
    stop();
}

std::optional<QString> PulseSystemAudioCapture::start(const QStringList& programs)
{
    if (pulse_)
        return std::nullopt;
    for (const QString& program : programs)
        programs_.append(program.toLower());
    bool oneApp = false;
    if (!programs_.isEmpty()) {
        for (const QString& name : runningProgramNames())
            oneApp = oneApp || programs_.contains(name.toLower());
    }

    QString error;
    pulse_ = PulseConnection::connect("Velmoratix meeting audio", &error);
    if (!pulse_)
        return error;
    pulse_->setOnFailed([this] { stopped(QStringLiteral("the sound server went away")); });
    PulseLock lock(*pulse_);
    pa_context* context = pulse_->context();

    if (!programs_.isEmpty()) {
        // The application may be playing already without a program of that name (a
        // browser's helper process, a renamed binary): its streams count too.
        struct Found {
            PulseSystemAudioCapture* self;
            std::vector<uint32_t> inputs;
        } found{this, {}};
        pulse_->await(pa_context_get_sink_input_info_list(
            context,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
                auto* f = static_cast<Found*>(data);
                if (eol)
                    f->self->pulse_->signal();
                else if (f->self->matches(info->proplist))
                    f->inputs.push_back(info->index);
            },
            &found));
        oneApp = oneApp || !found.inputs.empty();
        if (oneApp) {
            pa_context_set_subscribe_callback(context, &onSubscription, this);
            pulse_->await(pa_context_subscribe(
                context, PA_SUBSCRIPTION_MASK_SINK_INPUT,
                [](pa_context*, int, void* self) {
                    static_cast<PulseSystemAudioCapture*>(self)->pulse_->signal();
                },
                this));
            for (uint32_t input : found.inputs)
                onSubscription(context,
                    pa_subscription_event_type_t(
                        PA_SUBSCRIPTION_EVENT_SINK_INPUT | PA_SUBSCRIPTION_EVENT_NEW),
                    input, this);
            return std::nullopt;
        }
    }

    monitor_ = newStream("Meeting audio");
    if (!monitor_)
        return pulse_->lastError();
    pa_stream_set_read_callback(monitor_, &onMonitorRead, this);
    pa_stream_set_state_callback(monitor_, &onMonitorState, this);
    const pa_buffer_attr attr = pulseFragments(blockFrames);
    if (pa_stream_connect_record(monitor_, "@DEFAULT_MONITOR@", &attr, PA_STREAM_ADJUST_LATENCY)
        == 0) {
        while (pa_stream_get_state(monitor_) == PA_STREAM_CREATING
            || pa_stream_get_state(monitor_) == PA_STREAM_UNCONNECTED)
            pulse_->wait();
    }
    if (pa_stream_get_state(monitor_) != PA_STREAM_READY)
        return QStringLiteral("the output's sound cannot be recorded: %1").arg(pulse_->lastError());
    return std::nullopt;
}

void PulseSystemAudioCapture::stop()
{
    if (!pulse_)
        return;
    {
        PulseLock lock(*pulse_);
        stopped_ = true;
        pa_context_set_subscribe_callback(pulse_->context(), nullptr, nullptr);
        if (monitor_)
            release(monitor_);
        monitor_ = nullptr;
        for (auto& [input, watched] : watched_)
            if (watched.stream)
                release(watched.stream);
        watched_.clear();
    }
    pulse_->stopThread();
    pulse_.reset();
}

int PulseSystemAudioCapture::watchedStreams()
{
    if (!pulse_)
        return 0;
    PulseLock lock(*pulse_);
    return int(std::count_if(watched_.begin(), watched_.end(),
        [](const auto& entry) { return entry.second.stream != nullptr; }));
}

bool PulseSystemAudioCapture::matches(const pa_proplist* properties) const
{
    if (const char* pid = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID);
        pid && QByteArray(pid).toLongLong() == getpid())
        return false; // our own sounds
    for (const char* key :
        {PA_PROP_APPLICATION_PROCESS_BINARY, PA_PROP_APPLICATION_ID, PA_PROP_APPLICATION_NAME}) {
        const char* value = pa_proplist_gets(properties, key);
        if (value && programs_.contains(QString::fromUtf8(value).toLower()))
            return true;
    }
    return false;
}

pa_stream* PulseSystemAudioCapture::newStream(const char* name)
{
    return pa_stream_new(pulse_->context(), name, &meetingSpec, nullptr);
}

void PulseSystemAudioCapture::onSubscription(
    pa_context* context, pa_subscription_event_type_t event, uint32_t input, void* data)
{
    auto* self = static_cast<PulseSystemAudioCapture*>(data);
    if (self->stopped_)
        return;
    if ((event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
        self->forget(input);
        return;
    }
    if (self->watched_.count(input))
        return;
    pa_operation* op = pa_context_get_sink_input_info(
        context, input,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            if (!eol && info)
                static_cast<PulseSystemAudioCapture*>(data)->consider(info);
        },
        self);
    if (op)
        pa_operation_unref(op);
}

void PulseSystemAudioCapture::consider(const pa_sink_input_info* input)
{
    if (stopped_ || watched_.count(input->index) || !matches(input->proplist))
        return;
    watched_[input->index]; // claimed while the output is looked up
    struct Pending {
        PulseSystemAudioCapture* self;
        uint32_t input;
    };
    pa_operation* op = pa_context_get_sink_info_by_index(
        pulse_->context(), input->sink,
        [](pa_context*, const pa_sink_info* sink, int eol, void* data) {
            auto* pending = static_cast<Pending*>(data);
            if (eol) {
                delete pending;
                return;
            }
            if (sink)
                pending->self->watch(pending->input, sink->monitor_source_name);
        },
        new Pending{this, input->index});
    if (op)
        pa_operation_unref(op);
}

void PulseSystemAudioCapture::watch(uint32_t input, const char* monitorSource)
{
    auto found = watched_.find(input);
    if (stopped_ || found == watched_.end() || found->second.stream)
        return; // stopped, or the stream ended while its output was looked up
    pa_stream* stream = newStream("Meeting application audio");
    if (!stream) {
        watched_.erase(found);
        return;
    }
    pa_stream_set_monitor_stream(stream, input);
    pa_stream_set_read_callback(stream, &onWatchedRead, this);
    pa_stream_set_state_callback(stream, &onWatchedState, this);
    const pa_buffer_attr attr = pulseFragments(blockFrames);
    if (pa_stream_connect_record(stream, monitorSource, &attr,
            pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE))
        < 0) {
        pa_stream_unref(stream);
        watched_.erase(found);
        return;
    }
    found->second.stream = stream;
}

void PulseSystemAudioCapture::forget(uint32_t input)
{
    auto found = watched_.find(input);
    if (found == watched_.end())
        return;
    if (found->second.stream)
        release(found->second.stream);
    watched_.erase(found);
    mix(true);
}

void PulseSystemAudioCapture::mix(bool flush)
{
    // Each stream's sound is added to the others' in blocks, as soon as one stream has a
    // block; a stream with less adds what it has. Streams of one application start and
    // run together, so this keeps them close to aligned.
    for (;;) {
        size_t longest = 0;
        for (const auto& [input, watched] : watched_)
            longest = std::max(longest, watched.pending.size());
        if (longest == 0 || (longest < blockFrames && !flush))
            return;
        const size_t frames = std::min(longest, blockFrames);
        std::vector<float> block(frames, 0.0f);
        for (auto& [input, watched] : watched_) {
            const size_t n = std::min(frames, watched.pending.size());
            for (size_t i = 0; i < n; ++i)
                block[i] += watched.pending[i];
            watched.pending.erase(watched.pending.begin(), watched.pending.begin() + ptrdiff_t(n));
        }
        for (float& s : block)
            s = std::clamp(s, -1.0f, 1.0f);
        if (onBuffer_)
            onBuffer_(block.data(), int64_t(frames), sampleRate);
    }
}

void PulseSystemAudioCapture::stopped(const QString& reason)
{
    if (stopped_ || reported_)
        return;
    reported_ = true;
    if (onStop_)
        onStop_(reason);
}

void PulseSystemAudioCapture::onMonitorRead(pa_stream* stream, size_t, void* data)
{
    auto* self = static_cast<PulseSystemAudioCapture*>(data);
    pulseReadAll(stream, [self](const float* samples, int64_t frames) {
        if (self->onBuffer_)
            self->onBuffer_(samples, frames, sampleRate);
    });
}

void PulseSystemAudioCapture::onMonitorState(pa_stream* stream, void* data)
{
    auto* self = static_cast<PulseSystemAudioCapture*>(data);
    if (ended(stream))
        self->stopped(
            QStringLiteral("recording the output ended: %1").arg(self->pulse_->lastError()));
    self->pulse_->signal();
}

void PulseSystemAudioCapture::onWatchedRead(pa_stream* stream, size_t, void* data)
{
    auto* self = static_cast<PulseSystemAudioCapture*>(data);
    auto found = self->watched_.find(pa_stream_get_monitor_stream(stream));
    if (found == self->watched_.end())
        return;
    std::vector<float>& pending = found->second.pending;
    pulseReadAll(stream, [&pending](const float* samples, int64_t frames) {
        pending.insert(pending.end(), samples, samples + frames);
    });
    self->mix(false);
}

void PulseSystemAudioCapture::onWatchedState(pa_stream* stream, void* data)
{
    // A recorded playback stream fails when the application closes it: it leaves the mix,
    // and the capture goes on with the others and those that come.
    if (ended(stream))
        static_cast<PulseSystemAudioCapture*>(data)->forget(pa_stream_get_monitor_stream(stream));
}

bool PulseSystemAudioCapture::hasMonitor()
{
    QString error;
    const auto pulse = PulseConnection::connect("Velmoratix output check", &error);
    if (!pulse)
        return false;
    struct Answer {
        PulseConnection* pulse;
        std::string sink;
        bool monitor = false;
    } answer{pulse.get(), {}};
    {
        PulseLock lock(*pulse);
        const bool told = pulse->await(pa_context_get_server_info(
            pulse->context(),
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* a = static_cast<Answer*>(data);
                if (info && info->default_sink_name)
                    a->sink = info->default_sink_name;
                a->pulse->signal();
            },
            &answer));
        if (!told || answer.sink.empty())
            return false;
        pulse->await(pa_context_get_sink_info_by_name(
            pulse->context(), answer.sink.c_str(),
            [](pa_context*, const pa_sink_info* info, int, void* data) {
                auto* a = static_cast<Answer*>(data);
                if (info && info->monitor_source_name && *info->monitor_source_name)
                    a->monitor = true;
                a->pulse->signal();
            },
            &answer));
    }
    return answer.monitor;
}

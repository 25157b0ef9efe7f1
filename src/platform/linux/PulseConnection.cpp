#include "platform/linux/PulseConnection.h"

std::unique_ptr<PulseConnection> PulseConnection::connect(const char* clientName, QString* error)
{
    std::unique_ptr<PulseConnection> c(new PulseConnection);
    c->loop_ = pa_threaded_mainloop_new();
    if (!c->loop_) {
        *error = QStringLiteral("the sound server's event loop could not be made");
        return nullptr;
    }
    c->context_ = pa_context_new(pa_threaded_mainloop_get_api(c->loop_), clientName);
    if (!c->context_) {
        *error = QStringLiteral("the sound server's client could not be made");
        return nullptr;
    }
    pa_context_set_state_callback(c->context_, &PulseConnection::onState, c.get());
    if (pa_context_connect(c->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *error = QStringLiteral("no sound server: %1").arg(c->lastError());
        return nullptr;
    }
    if (pa_threaded_mainloop_start(c->loop_) < 0) {
        *error = QStringLiteral("the sound server's event thread did not start");
        return nullptr;
    }
    c->running_ = true;
    PulseLock lock(*c);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(c->context_);
        if (state == PA_CONTEXT_READY)
            return c;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            *error = QStringLiteral("no sound server: %1").arg(c->lastError());
            break;
        }
        c->wait();
    }
    return nullptr; // the lock ends before the destructor stops the thread
}

PulseConnection::~PulseConnection()
{
    stopThread();
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_)
        pa_threaded_mainloop_free(loop_);
}

void PulseConnection::stopThread()
{
    if (running_) {
        pa_threaded_mainloop_stop(loop_);
        running_ = false;
    }
}

void PulseConnection::onState(pa_context* context, void* self)
{
    auto* c = static_cast<PulseConnection*>(self);
    c->signal();
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) && c->onFailed_)
        c->onFailed_();
}

bool PulseConnection::await(pa_operation* op)
{
    if (!op)
        return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
            pa_operation_cancel(op);
            break;
        }
        wait();
    }
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
}

QString PulseConnection::lastError() const
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(context_)));
}

pa_buffer_attr pulseFragments(size_t frames)
{
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(frames * sizeof(float));
    return attr;
}

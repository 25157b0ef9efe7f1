#include "platform/linux/PulseConnection.h"

std::unique_ptr<PulseConnection> PulseConnection::connect(const char* clientName, QString* error)
{
    std::unique_ptr<PulseConnection> c(new PulseConnection);
    c->m_loop = pa_threaded_mainloop_new();
    if (!c->m_loop) {
        *error = QStringLiteral("the sound server's event loop could not be made");
        return nullptr;
    }
    c->m_context = pa_context_new(pa_threaded_mainloop_get_api(c->m_loop), clientName);
    if (!c->m_context) {
        *error = QStringLiteral("the sound server's client could not be made");
        return nullptr;
    }
    pa_context_set_state_callback(c->m_context, &PulseConnection::onState, c.get());
    if (pa_context_connect(c->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *error = QStringLiteral("no sound server: %1").arg(c->lastError());
        return nullptr;
    }
    if (pa_threaded_mainloop_start(c->m_loop) < 0) {
        *error = QStringLiteral("the sound server's event thread did not start");
        return nullptr;
    }
    c->m_running = true;
    PulseLock lock(*c);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(c->m_context);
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
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

void PulseConnection::stopThread()
{
    if (m_running) {
        pa_threaded_mainloop_stop(m_loop);
        m_running = false;
    }
}

void PulseConnection::onState(pa_context* context, void* self)
{
    auto* c = static_cast<PulseConnection*>(self);
    c->signal();
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) && c->m_onFailed)
        c->m_onFailed();
}

bool PulseConnection::await(pa_operation* op)
{
    if (!op)
        return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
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
    return QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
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

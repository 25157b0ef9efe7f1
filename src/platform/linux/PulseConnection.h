#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <pulse/pulseaudio.h>

// A connection to the PulseAudio server (or PipeWire's server of the same protocol) with
// its own event thread. Every call into the client library outside that thread's
// callbacks happens under lock().
class PulseConnection
{
public:
    // Connects and waits until the server answers; nothing, with `error` set, when it
    // does not.
    static std::unique_ptr<PulseConnection> connect(const char* clientName, QString* error);
    // Stops the thread and disconnects; call stopThread() first when callbacks use
    // objects that are going away.
    ~PulseConnection();

    pa_context* context() const { return context_; }
    pa_threaded_mainloop* loop() const { return loop_; }
    void lock() { pa_threaded_mainloop_lock(loop_); }
    void unlock() { pa_threaded_mainloop_unlock(loop_); }
    // Under the lock: waits until `op` is done (its callback calls signal()); false when
    // the connection broke first.
    bool await(pa_operation* op);
    void wait() { pa_threaded_mainloop_wait(loop_); }
    void signal() { pa_threaded_mainloop_signal(loop_, 0); }
    // Without the lock: after it no callback runs any more.
    void stopThread();

    QString lastError() const;
    // Called on the event thread when the server connection breaks.
    void setOnFailed(std::function<void()> onFailed) { onFailed_ = std::move(onFailed); }

private:
    PulseConnection() = default;
    static void onState(pa_context* context, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool running_ = false;
    std::function<void()> onFailed_;
};

// Holds the connection's lock for a scope.
class PulseLock
{
public:
    explicit PulseLock(PulseConnection& c)
        : c_(c)
    {
        c_.lock();
    }
    ~PulseLock() { c_.unlock(); }
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    PulseConnection& c_;
};

// For record streams: fragments of `frames` float frames, the rest as the server likes.
pa_buffer_attr pulseFragments(size_t frames);

// Hands every fragment waiting in a record stream to `take` (samples, frames); holes in
// the stream are skipped.
template <typename Take> void pulseReadAll(pa_stream* stream, Take take)
{
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        if (data)
            take(static_cast<const float*>(data), int64_t(bytes / sizeof(float)));
        pa_stream_drop(stream);
    }
}

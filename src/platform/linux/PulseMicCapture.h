#pragma once

#include "platform/AudioCapture.h"
#include "platform/linux/PulseConnection.h"

#include <string>

// Records the server's default input. A change of the default input, or the input going
// away, moves the capture to the default input of that moment 0.4 s later; a move that
// fails leaves the channel silent until the next change. The server itself going away
// ends the capture, which says so.
class PulseMicCapture : public MicCapture
{
public:
    ~PulseMicCapture() override;
    std::optional<QString> start() override;
    void stop() override;

    // Whether the server answers and names a default input.
    static bool hasInput();

    // How often the capture moved to another input, and the input it records now.
    int restarts();
    QString source();

private:
    // On the event thread or under the lock.
    bool open(const char* source);
    void scheduleRestart();
    void restart();
    void checkDefault();

    static void onSubscription(pa_context*, pa_subscription_event_type_t, uint32_t, void*);
    static void onRead(pa_stream*, size_t, void*);
    static void onState(pa_stream*, void*);

    std::unique_ptr<PulseConnection> pulse_;
    pa_stream* stream_ = nullptr;
    std::string source_;
    bool stopped_ = false;
    bool restartPending_ = false;
    bool serverGone_ = false;
    int restarts_ = 0;
};

#pragma once

#include "platform/AudioCapture.h"
#include "platform/linux/PulseConnection.h"

#include <map>
#include <vector>

// Everything played: the default output's monitor. One application: each of its playback
// streams recorded on its own through the output's monitor and mixed, streams that start
// later included; a stream that ends drops out of the mix.
class PulseSystemAudioCapture : public SystemAudioCapture
{
public:
    ~PulseSystemAudioCapture() override;
    std::optional<QString> start(const QStringList& programs) override;
    void stop() override;

    // Whether the server answers and its default output has a monitor to record from.
    static bool hasMonitor();

    // The playback streams recorded one by one now; none while everything is recorded.
    int watchedStreams();

private:
    struct Watched {
        pa_stream* stream = nullptr;
        std::vector<float> pending; // captured, not yet mixed
    };

    bool matches(const pa_proplist* properties) const;
    void consider(const pa_sink_input_info* input);
    void watch(uint32_t input, const char* monitorSource);
    void forget(uint32_t input);
    void mix(bool flush);
    pa_stream* newStream(const char* name);
    void stopped(const QString& reason);

    static void onSubscription(pa_context*, pa_subscription_event_type_t, uint32_t, void*);
    static void onMonitorRead(pa_stream*, size_t, void*);
    static void onWatchedRead(pa_stream*, size_t, void*);
    static void onMonitorState(pa_stream*, void*);
    static void onWatchedState(pa_stream*, void*);

    std::unique_ptr<PulseConnection> pulse_;
    QStringList programs_;
    bool stopped_ = false;
    bool reported_ = false;
    // Everything played.
    pa_stream* monitor_ = nullptr;
    // One application, by playback stream index; only on the event thread or under lock.
    std::map<uint32_t, Watched> watched_;
};

#pragma once

#include "platform/SoundOutput.h"
#include "platform/linux/PulseConnection.h"

#include <vector>

class PulseSoundOutput final : public SoundOutput
{
public:
    static std::unique_ptr<PulseSoundOutput> connect(Fill fill);
    ~PulseSoundOutput() override;

    bool restart(const std::function<void()>& beforeStart) override;
    void stop() override;
    bool streaming() const override;
    int64_t played() const override;

private:
    PulseSoundOutput(std::unique_ptr<PulseConnection> pulse, Fill fill);
    static void onWrite(pa_stream* stream, size_t bytes, void* self);
    // Under the lock.
    void closeStream();

    std::unique_ptr<PulseConnection> pulse_;
    Fill fill_;
    pa_stream* stream_ = nullptr;
    // The server's thread only (or under the lock).
    int64_t written_ = 0;
    std::vector<float> scratch_;
};

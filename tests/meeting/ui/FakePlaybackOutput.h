#pragma once

#include "media/SoundFile.h"
#include "media/TimelineMixDevice.h"
#include "meeting/ui/PlaybackOutput.h"

#include <QString>
#include <gtest/gtest.h>
#include <vector>

// An output without a device: the test reads the stream in its place.
struct FakePlaybackOutput final : PlaybackOutput {
    struct Log {
        int starts = 0;
        TimelineMixDevice* source = nullptr;
        bool hasDevice = true;
    };
    explicit FakePlaybackOutput(Log& log)
        : log(log)
    {
    }
    bool start(QIODevice* s) override
    {
        ++log.starts;
        log.source = static_cast<TimelineMixDevice*>(s);
        return log.hasDevice;
    }
    void stop() override { log.source = nullptr; }
    Log& log;
};

inline void writeLevel(const QString& path, float level, double seconds)
{
    std::vector<float> s(size_t(seconds * 24000), level);
    auto writer = CafWriter::create(path.toStdString(), 24000);
    ASSERT_TRUE(writer && writer->write(s.data(), int64_t(s.size())));
}

// Reads `seconds` of the stream as the sound device would.
inline void consume(FakePlaybackOutput::Log& log, double seconds)
{
    ASSERT_TRUE(log.source);
    auto frames = int64_t(seconds * 48000);
    std::vector<float> buffer(2 * 2048);
    while (frames > 0 && !log.source->finished()) {
        const int64_t want = std::min<int64_t>(frames, 2048);
        ASSERT_TRUE(log.source->waitBuffered(want, 5000));
        const qint64 got = log.source->read(
            reinterpret_cast<char*>(buffer.data()), want * 2 * qint64(sizeof(float)));
        frames -= got / (2 * qint64(sizeof(float)));
    }
}

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// Encodes mono float samples with FFmpeg's AAC encoder into an MPEG-4 audio file
// (".m4a"). The file is complete only after finish().
class AacFileWriter
{
public:
    // Nothing, with the reason in `error`, when the file or the encoder cannot be set up.
    static std::unique_ptr<AacFileWriter> create(
        const std::filesystem::path& path, int sampleRate, int bitRate, std::string* error);
    ~AacFileWriter();

    bool write(const float* samples, int64_t count);
    // Flushes the encoder and writes the trailer.
    bool finish();

private:
    struct Handles;
    explicit AacFileWriter(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> h_;
    bool finished_ = false;
};

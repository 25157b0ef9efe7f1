#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct sf_private_tag;

// A Core Audio Format file of 16-bit mono PCM being written. The header is rewritten after
// every block, so a file cut off at any moment (crash, kill) still opens with what was
// written before the last block.
class CafWriter
{
public:
    // Replaces any file at `path`. Nothing when it cannot be created.
    static std::unique_ptr<CafWriter> create(const std::filesystem::path& path, int sampleRate);
    ~CafWriter();

    // Samples in -1 … 1, stored as 16-bit integers. False when the write failed.
    bool write(const float* samples, int64_t count);
    // Frames written so far: after a failed write, how far it got.
    int64_t framesWritten() const { return written_; }

private:
    explicit CafWriter(sf_private_tag* file);
    sf_private_tag* file_;
    std::vector<int16_t> shorts_;
    int64_t written_ = 0;
};

// A PCM sound file (CAF, WAV, …) read as mono float blocks; several channels are averaged.
class SoundFileReader
{
public:
    static std::unique_ptr<SoundFileReader> open(const std::filesystem::path& path);
    ~SoundFileReader();

    int sampleRate() const { return rate_; }
    int64_t frames() const { return frames_; }
    // Reads up to `count` frames; 0 at the end, −1 on a read error.
    int64_t read(float* out, int64_t count);

private:
    SoundFileReader(sf_private_tag* file, int rate, int channels, int64_t frames);
    sf_private_tag* file_;
    int rate_;
    int channels_;
    int64_t frames_;
    std::vector<float> interleaved_;
};

// What a CAF file's header claims against what the file really holds. A writer killed
// between writing samples and rewriting the header leaves more samples than claimed.
struct CafLength {
    int64_t headerFrames = 0;
    int64_t storedFrames = 0;
};
std::optional<CafLength> inspectCaf(const std::filesystem::path& path);
// Rewrites the data size in the header to cover every whole frame the file holds.
bool repairCafLength(const std::filesystem::path& path);

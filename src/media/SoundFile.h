#pragma once

#include "media/AudioBuffer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct sf_private_tag;
class Resampler;

// A Core Audio Format file of 16-bit mono PCM being written. The header is rewritten after
// every block, so a file cut off at any moment (crash, kill) still opens with what was
// written before the last block. The file is the user's alone (0600) from its creation.
class CafWriter
{
public:
    // Replaces any file at `path`. Nothing, and no file, when it cannot be created.
    static std::unique_ptr<CafWriter> create(const std::filesystem::path& path, int sampleRate);
    ~CafWriter();

    // Samples as the file stores them. False when the write failed.
    bool write(const int16_t* samples, int64_t count);
    // Samples in -1 … 1, brought to 16 bits by the file's converter first.
    bool write(const float* samples, int64_t count);
    // Frames written so far: after a failed write, how far it got.
    int64_t framesWritten() const { return written_; }
    // The samples the file stores: 16-bit mono at its rate.
    static AudioFormat storedFormat(int sampleRate)
    {
        return {SampleType::int16, sampleRate, 1, false};
    }

private:
    CafWriter(sf_private_tag* file, int descriptor, int sampleRate);
    sf_private_tag* file_;
    int descriptor_;
    int sampleRate_;
    std::unique_ptr<Resampler> toStored_;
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

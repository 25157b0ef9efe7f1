#pragma once

#include <filesystem>
#include <functional>
#include <vector>

// The peak envelope of a file's sound: `bins` values in 0…1, the loudest bin at 1 unless
// the whole file is quieter than a floor, and silence all 0. The sound is read as 16-bit
// mono at 8 kHz; bin b holds the largest magnitude of the samples from b × perBin on,
// where perBin is the file's length in samples divided by `bins` (at least 1) and the
// last bin also takes every sample past the end. Empty when the file has no sound that
// can be read or no length, and when `stopped` (asked as the sound is read) holds.
std::vector<float> extractWaveform(
    const std::filesystem::path& path, int bins, const std::function<bool()>& stopped = {});

#pragma once

// The sound of an edited movie, produced in output order: the kept pieces of the source's
// sound, each trimmed to its range, played at its speed without changing its pitch and
// set to one volume, mixed with background music that repeats from its start for the
// whole length and fades in and out linearly. Interleaved stereo float at 48 kHz. Used
// only inside the media module.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class AudioFileDecoder;

// A kept stretch of the source and the speed it plays at.
struct MoviePiece {
    double start = 0;
    double end = 0;
    double rate = 1;
};

struct SoundPlan {
    // Empty: the source's sound is left out.
    std::filesystem::path source{};
    double volume = 1;
    // Empty: no music.
    std::filesystem::path music{};
    double musicVolume = 0.5;
    double fadeIn = 0;
    double fadeOut = 0;
};

class EditedSound
{
public:
    static constexpr int kRate = 48000;

    // Parts that cannot be read are silent. Nothing when there is nothing to hear at all:
    // no source sound and no usable music.
    static std::unique_ptr<EditedSound> open(
        const SoundPlan& plan, const std::vector<MoviePiece>& pieces);
    ~EditedSound();

    // Fills `frames` stereo frames; past the end they are silent.
    void read(float* out, int64_t frames);
    int64_t length() const { return length_; }

    // Rates far from 1 are reached by chaining tempo stages FFmpeg accepts.
    static std::vector<double> tempoSteps(double rate);
    // The music's level at output time `t` of a result `total` seconds long.
    static double musicGain(double t, double total, double level, double fadeIn, double fadeOut);

private:
    struct Tempo;
    EditedSound() = default;
    void readSource(float* out, int64_t frames);
    void readMusic(float* out, int64_t frames);
    bool startPiece(size_t index);

    SoundPlan plan_;
    std::vector<MoviePiece> pieces_;
    std::vector<int64_t> pieceEnds_;
    int64_t length_ = 0;
    int64_t at_ = 0;

    std::unique_ptr<AudioFileDecoder> source_;
    std::unique_ptr<Tempo> tempo_;
    size_t piece_ = 0;
    // Source frames read so far.
    int64_t sourceAt_ = 0;
    int64_t inputLeft_ = 0;
    bool flushed_ = false;
    std::vector<float> ready_;
    size_t readyAt_ = 0;

    std::unique_ptr<AudioFileDecoder> music_;
    // Frames left of the current repetition.
    int64_t musicLeft_ = 0;
    std::vector<float> scratch_;
};

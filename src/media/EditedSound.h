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

namespace vx
{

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
    int64_t length() const { return m_length; }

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

    SoundPlan m_plan;
    std::vector<MoviePiece> m_pieces;
    std::vector<int64_t> m_pieceEnds;
    int64_t m_length = 0;
    int64_t m_at = 0;

    std::unique_ptr<AudioFileDecoder> m_source;
    std::unique_ptr<Tempo> m_tempo;
    size_t m_piece = 0;
    // Source frames read so far.
    int64_t m_sourceAt = 0;
    int64_t m_inputLeft = 0;
    bool m_flushed = false;
    std::vector<float> m_ready;
    size_t m_readyAt = 0;

    std::unique_ptr<AudioFileDecoder> m_music;
    // Frames left of the current repetition.
    int64_t m_musicLeft = 0;
    std::vector<float> m_scratch;
};

} // namespace vx

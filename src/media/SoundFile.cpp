#include "media/SoundFile.h"

#include "media/Resampler.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<CafWriter> CafWriter::create(const std::filesystem::path& path, int sampleRate)
{
    // Opened here rather than by name in libsndfile, so that the file is private from the
    // moment it exists; an earlier file of that name keeps its mode through O_TRUNC.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return nullptr;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
    SNDFILE* file = ::fchmod(descriptor, 0600) == 0
        ? sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE)
        : nullptr;
    if (!file) {
        // Not even its header went in (a full disk): no empty file is left for anyone.
        const int why = errno;
        ::close(descriptor);
        ::unlink(path.c_str());
        errno = why;
        return nullptr;
    }
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    return std::unique_ptr<CafWriter>(new CafWriter(file, descriptor, sampleRate));
}

CafWriter::CafWriter(SNDFILE* file, int descriptor, int sampleRate)
    : file_(file)
    , descriptor_(descriptor)
    , sampleRate_(sampleRate)
{
}

CafWriter::~CafWriter()
{
    sf_close(file_);
    ::close(descriptor_);
}

bool CafWriter::write(const int16_t* samples, int64_t count)
{
    const sf_count_t done = sf_writef_short(file_, samples, count);
    written_ += std::max<sf_count_t>(done, 0);
    if (done == count)
        return true;
    // After a short write libsndfile leaves the position at the start of the samples, so
    // that the next write would go over the recording, and may count frames that never
    // went in. The file is cut back to what it took, and a later write, once there is
    // room, carries on there.
    const int why = errno;
    sf_count_t end = written_;
    sf_command(file_, SFC_FILE_TRUNCATE, &end, sizeof(end));
    errno = why;
    return false;
}

bool CafWriter::write(const float* samples, int64_t count)
{
    if (count <= 0)
        return true;
    if (!toStored_)
        toStored_
            = Resampler::create(AudioFormat::monoFloat(sampleRate_), storedFormat(sampleRate_));
    if (!toStored_)
        return false;
    // The same rate on both sides: the converter holds nothing back.
    const auto stored = toStored_->convert(
        AudioBuffer::monoFloat(sampleRate_, std::vector<float>(samples, samples + count)), count);
    return stored && stored->frames == count
        && write(reinterpret_cast<const int16_t*>(stored->planes[0].data()), count);
}

std::unique_ptr<SoundFileReader> SoundFileReader::open(const std::filesystem::path& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return nullptr;
    return std::unique_ptr<SoundFileReader>(
        new SoundFileReader(file, info.samplerate, info.channels, info.frames));
}

SoundFileReader::SoundFileReader(SNDFILE* file, int rate, int channels, int64_t frames)
    : file_(file)
    , rate_(rate)
    , channels_(channels)
    , frames_(frames)
{
}

SoundFileReader::~SoundFileReader()
{
    sf_close(file_);
}

int64_t SoundFileReader::read(float* out, int64_t count)
{
    if (channels_ == 1) {
        const sf_count_t got = sf_readf_float(file_, out, count);
        return got < 0 ? -1 : got;
    }
    interleaved_.resize(size_t(count) * channels_);
    const sf_count_t got = sf_readf_float(file_, interleaved_.data(), count);
    if (got < 0)
        return -1;
    for (sf_count_t i = 0; i < got; ++i) {
        float sum = 0;
        for (int c = 0; c < channels_; ++c)
            sum += interleaved_[size_t(i) * channels_ + c];
        out[i] = sum / float(channels_);
    }
    return got;
}

namespace
{
uint64_t bigEndian(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Where the data chunk's size field is, the first sample byte and bytes per frame.
struct CafDataChunk {
    std::streamoff sizeField = 0;
    std::streamoff firstSample = 0;
    int64_t declaredSize = 0; // of the samples, without the edit count
    int64_t fileSize = 0;
    int bytesPerFrame = 0;
};

std::optional<CafDataChunk> findDataChunk(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    const int64_t fileSize = in.tellg();
    unsigned char head[8];
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(head), 8) || std::string(head, head + 4) != "caff")
        return std::nullopt;
    CafDataChunk chunk;
    chunk.fileSize = fileSize;
    std::streamoff at = 8;
    while (at + 12 <= fileSize) {
        unsigned char header[12];
        in.seekg(at);
        if (!in.read(reinterpret_cast<char*>(header), 12))
            return std::nullopt;
        const std::string type(header, header + 4);
        const int64_t size = int64_t(bigEndian(header + 4, 8));
        if (type == "desc") {
            unsigned char desc[32];
            if (!in.read(reinterpret_cast<char*>(desc), 32))
                return std::nullopt;
            chunk.bytesPerFrame = int(bigEndian(desc + 16, 4));
        } else if (type == "data") {
            if (chunk.bytesPerFrame <= 0)
                return std::nullopt;
            chunk.sizeField = at + 4;
            chunk.firstSample = at + 16; // after the 4-byte edit count
            chunk.declaredSize = size > 4 ? size - 4 : 0;
            return chunk;
        }
        if (size < 0)
            return std::nullopt;
        at += 12 + size;
    }
    return std::nullopt;
}
} // namespace

std::optional<CafLength> inspectCaf(const std::filesystem::path& path)
{
    const auto chunk = findDataChunk(path);
    if (!chunk)
        return std::nullopt;
    // The data chunk is the last one of the files written here, so whatever follows its
    // start is samples.
    const int64_t held = std::max<int64_t>(0, chunk->fileSize - chunk->firstSample);
    return CafLength{chunk->declaredSize / chunk->bytesPerFrame, held / chunk->bytesPerFrame};
}

bool repairCafLength(const std::filesystem::path& path)
{
    const auto chunk = findDataChunk(path);
    if (!chunk)
        return false;
    const int64_t frames
        = std::max<int64_t>(0, chunk->fileSize - chunk->firstSample) / chunk->bytesPerFrame;
    const uint64_t size = 4 + uint64_t(frames) * chunk->bytesPerFrame;
    unsigned char field[8];
    for (int i = 0; i < 8; ++i)
        field[i] = (size >> (8 * (7 - i))) & 0xff;
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(chunk->sizeField);
    out.write(reinterpret_cast<const char*>(field), 8);
    out.flush();
    return bool(out);
}

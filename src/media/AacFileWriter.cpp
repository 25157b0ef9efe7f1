#include "media/AacFileWriter.h"

#include "media/Muxer.h"

struct AacFileWriter::Handles {
    std::unique_ptr<Muxer> muxer;
    std::unique_ptr<AudioEncoder> sound;
};

std::unique_ptr<AacFileWriter> AacFileWriter::create(
    const std::filesystem::path& path, int sampleRate, int bitRate, std::string* error)
{
    auto h = std::make_unique<Handles>();
    // The container is named, as ".tmp.m4a" files end in ".m4a" too.
    h->muxer = Muxer::create(path, "ipod", error);
    if (!h->muxer)
        return nullptr;
    h->sound = AudioEncoder::create(*h->muxer, sampleRate, 1, bitRate, error);
    if (!h->sound)
        return nullptr;
    if (!h->muxer->open()) {
        if (error)
            *error = h->muxer->error();
        return nullptr;
    }
    return std::unique_ptr<AacFileWriter>(new AacFileWriter(std::move(h)));
}

AacFileWriter::AacFileWriter(std::unique_ptr<Handles> handles)
    : h_(std::move(handles))
{
}

AacFileWriter::~AacFileWriter() = default;

bool AacFileWriter::write(const float* samples, int64_t count)
{
    return !finished_ && h_->sound->write(samples, count);
}

bool AacFileWriter::finish()
{
    if (finished_)
        return false;
    finished_ = true;
    return h_->sound->finish() && h_->muxer->finish();
}

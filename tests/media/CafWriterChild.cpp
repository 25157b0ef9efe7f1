// Writes a channel file block by block until it is killed, printing after each block the
// number of frames written so far. The test kills it at a random moment.
#include "media/SoundFile.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    auto writer = CafWriter::create(argv[1], 24000);
    if (!writer)
        return 1;
    std::vector<float> block(2400);
    long long written = 0;
    for (;;) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = float((written + static_cast<long long>(i)) % 2000 - 1000) / 32768.0f;
        if (!writer->write(block.data(), static_cast<long long>(block.size())))
            return 1;
        written += static_cast<long long>(block.size());
        std::printf("%lld\n", written);
        std::fflush(stdout);
    }
}

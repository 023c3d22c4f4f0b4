// Composes the background music and writes it as MUSIC.S3M to the path given.
#include <cstdio>

#include "tune.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: musicgen OUTPUT\n");
        return 2;
    }
    const std::vector<std::uint8_t> bytes = s3m::write(tune::compose());
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}

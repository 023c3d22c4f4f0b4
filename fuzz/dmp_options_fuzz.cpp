// DMP's command line: the bytes split at line ends into words; a line DMP takes holds only
// values it can play with, and one it refuses says why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    std::string error;
    const auto options = dmp::parse_options(args, error);
    if (!options) {
        if (error.empty()) std::abort();
        return 0;
    }
    const bool port = options->port == 0x220 || options->port == 0x240 || options->port == 0x260 ||
                      options->port == 0x280;
    const bool rate = options->rate_hz == 16000 || options->rate_hz == 22050 ||
                      options->rate_hz == 32000 || options->rate_hz == 44100;
    if (!port || !rate) std::abort();
    return 0;
}

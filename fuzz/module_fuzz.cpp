// The module loader: any bytes are a module or refused with a reason; a module renders.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "music.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t full_volume = 0xFF;
    dmp::Options options;
    options.rate_hz = 16000;
    dmp::Music music(options, &full_volume);
    std::string error;
    if (!music.load_bytes(std::vector<std::uint8_t>(data, data + size), error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::int16_t stereo[2 * 1024];
    for (int block = 0; block < 4; ++block) music.render(stereo, 1024);
    return 0;
}

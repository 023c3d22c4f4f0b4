// The picture loader: whatever a picture file holds, its palette goes to the DAC (six bits an
// entry) and its pixels to the screen; a short file leaves the rest as it was. The bytes are
// handed over in memory, as the loader hands over what it read.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>

#include "host/dac.h"
#include "tarvo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("RUCKON_HOST", "headless", 1);
    Kit_Boot("picture_fuzz");
    Screen(19);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    byte* screen = Scr_Mem();
    std::fill(screen, screen + 64000, byte{0xA5});
    for (int entry = 0; entry < 256; ++entry)
        for (int c = 0; c < 3; ++c) host::dac().rgb[entry][c] = 0x2A;
    Show_QBM(data, std::min<std::size_t>(size, 768 + 64000), 1);
    const std::size_t entries = std::min<std::size_t>(size, 768) / 3;
    for (std::size_t i = 0; i < 256 * 3; ++i) {
        const byte want = i < entries * 3 ? data[i] & 63 : 0x2A;
        if (host::dac().rgb[i / 3][i % 3] != want) std::abort();
    }
    const std::size_t pixels = size > 768 ? std::min<std::size_t>(size - 768, 64000) : 0;
    for (std::size_t i = 0; i < 64000; ++i)
        if (screen[i] != (i < pixels ? data[768 + i] : 0xA5)) std::abort();
    return 0;
}

// The picture file loader: a 768-byte palette and the 64 000 pixels of the screen.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dac.h"
#include "host/ports.h"
#include "host/video.h"
#include "kit_internal.h"
#include "runtime/dos.h"
#include "tarvo.h"

namespace kit {

void not_found(const std::string& name)
{
    Screen(3);
    const std::string line = Up_Str(name) + " not found\n";
    dos::write(dos::standard_output, line.data(), line.size());
    Halt(0);
}

}  // namespace kit

// A short file replaces only the pixels it holds; the rest of the screen stays as it was.
void Load_QBM(const std::string& qbmlname, integer pall)
{
    if (!File_Exist(qbmlname)) kit::not_found(qbmlname);
    const int f = dos::open(qbmlname, dos::Access::read_write);
    if (f < 0) kit::not_found(qbmlname);
    // The palette and the pixels: what lies past them is not read.
    static byte data[768 + 64000];
    long got = 0;
    while (got < static_cast<long>(sizeof data)) {
        const long n = dos::read(f, data + got, sizeof data - static_cast<std::size_t>(got));
        if (n <= 0) break;
        got += n;
    }
    dos::close(f);
    Show_QBM(data, static_cast<std::size_t>(got), pall);
}

void Show_QBM(const byte* data, std::size_t size, integer pall)
{
    if (pall == 1) {
        const std::size_t entries = std::min<std::size_t>(size, 768) / 3;
        for (std::size_t entry = 0; entry < entries; ++entry) {
            host::outb(host::dac_write_index_port, static_cast<byte>(entry));
            for (int c = 0; c < 3; ++c) host::outb(host::dac_data_port, data[entry * 3 + c]);
        }
    }
    if (size > 768) std::memcpy(Scr_Mem(), data + 768, std::min<std::size_t>(size - 768, 64000));
    host::video().mark_all_rows_changed();
}

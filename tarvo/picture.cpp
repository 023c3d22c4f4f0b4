// The picture file loader: a 768-byte palette and the 64 000 pixels of the screen.
#include <cstdio>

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
    std::printf("%s not found\n", Up_Str(name).c_str());
    Halt(0);
}

}  // namespace kit

// A short file replaces only the pixels it holds; the rest of the screen stays as it was.
void Load_QBM(const std::string& qbmlname, integer pall)
{
    if (!File_Exist(qbmlname)) kit::not_found(qbmlname);
    const int f = dos::open(qbmlname, dos::Access::read_write);
    if (f < 0) kit::not_found(qbmlname);
    if (pall == 1) {
        byte data[768];
        const long got = dos::read(f, data, sizeof data);
        for (long entry = 0; entry < got / 3; ++entry) {
            host::outb(host::dac_write_index_port, static_cast<byte>(entry));
            for (int c = 0; c < 3; ++c) host::outb(host::dac_data_port, data[entry * 3 + c]);
        }
    }
    if (dos::seek(f, 768) == 768) {
        dos::read(f, Scr_Mem(), 64000);
        host::video().mark_all_rows_changed();
    }
    dos::close(f);
}

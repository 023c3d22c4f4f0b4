// The picture file loader: a 768-byte palette and the 64 000 pixels of the screen.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/dac.h"
#include "host/files.h"
#include "host/ports.h"
#include "host/video.h"
#include "kit_internal.h"
#include "tarvo.h"

namespace kit {

void not_found(const std::string& name)
{
    Screen(3);
    std::printf("%s not found\n", Up_Str(name).c_str());
    Halt(0);
}

std::size_t read_fully(int fd, void* buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, static_cast<char*>(buffer) + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace kit

// A short file replaces only the pixels it holds; the rest of the screen stays as it was.
void Load_QBM(const std::string& qbmlname, integer pall)
{
    if (!File_Exist(qbmlname)) kit::not_found(qbmlname);
    const int fd = host::files::open_existing(qbmlname, host::files::Access::read_write);
    if (fd < 0) kit::not_found(qbmlname);
    if (pall == 1) {
        byte data[768];
        const std::size_t got = kit::read_fully(fd, data, sizeof data);
        for (std::size_t entry = 0; entry < got / 3; ++entry) {
            host::outb(host::dac_write_index_port, static_cast<byte>(entry));
            for (int c = 0; c < 3; ++c) host::outb(host::dac_data_port, data[entry * 3 + c]);
        }
    }
    if (lseek(fd, 768, SEEK_SET) == 768) {
        kit::read_fully(fd, Scr_Mem(), 64000);
        host::video().mark_all_rows_changed();
    }
    close(fd);
}

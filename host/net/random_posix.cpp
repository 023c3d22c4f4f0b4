// The system's randomness on POSIX, and in the page, whose C library takes it from the
// browser's.
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "socket.h"

namespace net::sockets {

void random_bytes(void* out, std::size_t size)
{
    // getentropy gives at most 256 bytes a call.
    auto* p = static_cast<std::uint8_t*>(out);
    for (std::size_t got = 0; got < size;) {
        const std::size_t n = std::min<std::size_t>(size - got, 256);
        if (getentropy(p + got, n) == 0) got += n;
    }
}

}  // namespace net::sockets

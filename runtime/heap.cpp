// The heap: conventional memory as on a DOS machine with 640 KiB, its size settable to try the
// programs on a smaller one.
#include <cstdlib>
#include <unordered_set>

#include "host/settings.h"
#include "runtime/dos.h"

namespace dos {

namespace {

struct Heap {
    bool configured = false;
    std::uint32_t limit = 0;
    std::uint32_t used = 0;
    // The blocks not given back yet: the heap holds them until the program ends, as DOS's did.
    std::unordered_set<std::uint8_t*> live;

    Heap() = default;
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;
    ~Heap()
    {
        for (std::uint8_t* block : live) delete[] block;
    }
};

// The program's own: DOS takes back a program's memory when it ends.
Heap& heap()
{
    Heap& h = program_data<Heap>();
    if (!h.configured) {
        h.configured = true;
        // The host's heap setting tries the game on a smaller machine.
        h.limit = host::settings::values().heap_bytes;
    }
    return h;
}

}  // namespace

std::uint8_t* allocate(std::uint32_t size)
{
    Heap& h = heap();
    if (size > h.limit - h.used) return nullptr;
    h.used += size;
    // Each block is its own allocation, so that a sanitizer sees a step past its end.
    std::uint8_t* block = new std::uint8_t[size == 0 ? 1 : size]();
    h.live.insert(block);
    return block;
}

void release(std::uint8_t* block, std::uint32_t size)
{
    if (!block) return;
    Heap& h = heap();
    if (h.live.erase(block) == 0) return;
    h.used -= size <= h.used ? size : h.used;
    delete[] block;
}

}  // namespace dos

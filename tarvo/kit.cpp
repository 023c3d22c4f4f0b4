// Program start and end, run-time errors and the heap.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "host/host.h"
#include "host/settings.h"
#include "host/timing.h"
#include "tarvo.h"

namespace {

struct Heap {
    bool configured = false;
    std::uint32_t limit = 0;
    std::uint32_t used = 0;
    // The blocks not given back yet: the heap holds them until the program ends, as DOS's did.
    std::unordered_set<byte*> live;
};

Heap& heap()
{
    // Never destroyed, so that the blocks it holds stay reachable to the very end.
    static Heap& h = *new Heap;
    if (!h.configured) {
        h.configured = true;
        // The host's heap setting tries the game on a smaller machine.
        h.limit = host::settings::values().heap_bytes;
    }
    return h;
}

}  // namespace

void Kit_Boot(const char* program)
{
    host::boot(program);
}

const std::string& Kit_TraceFile()
{
    return host::settings::values().trace;
}

void Kit_OnQuit(void (*handler)())
{
    host::on_quit_request(handler);
}

void Halt(int code)
{
    host::exit_program(code);
}

void Run_Error(int code)
{
    std::printf("Runtime error %d\n", code);
    host::exit_program(code);
}

byte* Get_Mem(std::uint32_t size)
{
    Heap& h = heap();
    if (size > h.limit - h.used) Run_Error(203);
    h.used += size;
    // Each block is its own allocation, so that a sanitizer sees a step past its end.
    byte* block = new byte[size == 0 ? 1 : size]();
    h.live.insert(block);
    return block;
}

void Free_Mem(byte* block, std::uint32_t size)
{
    if (!block) return;
    Heap& h = heap();
    if (h.live.erase(block) == 0) return;
    h.used -= size <= h.used ? size : h.used;
    delete[] block;
}

void Get_Time(word& hour, word& minute, word& second, word& sec100)
{
    const auto hundredths = static_cast<std::uint32_t>(host::time_of_day_s() * 100.0) % 8'640'000u;
    hour = static_cast<word>(hundredths / 360'000);
    minute = static_cast<word>(hundredths / 6'000 % 60);
    second = static_cast<word>(hundredths / 100 % 60);
    sec100 = static_cast<word>(hundredths % 100);
}

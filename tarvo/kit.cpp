// Program start and end, run-time errors and the heap.
#include <cstdio>
#include <string>
#include <unordered_map>

#include "host/machine_state.h"
#include "kit_internal.h"

#include "host/host.h"
#include "host/settings.h"
#include "runtime/dos.h"
#include "tarvo.h"

// Starts and ends a program through the host and keeps a record of its heap blocks. Get_Mem and
// Free_Mem maintain that record, and the kit's keep and forget calls walk it to tie the blocks to
// the machine's saved state, or untie them, around a frame loop.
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
    dos::exit(code);
}

void Run_Error(int code)
{
    const std::string line = "Runtime error " + std::to_string(code) + "\n";
    dos::write(dos::standard_output, line.data(), line.size());
    dos::exit(code);
}

namespace {

// The program's heap blocks with their sizes, for a frame loop that keeps them.
struct TakenBlocks {
    std::unordered_map<byte*, std::uint32_t> sizes;
    bool kept = false;
};

TakenBlocks& taken_blocks()
{
    return dos::program_data<TakenBlocks>();
}

}  // namespace

byte* Get_Mem(std::uint32_t size)
{
    byte* block = dos::allocate(size);
    // Run_Error does not return, so callers never get a null block.
    if (!block) Run_Error(203);
    TakenBlocks& t = taken_blocks();
    // Recorded even when no loop keeps memory, since a later keep_program_memory must find the
    // blocks taken before it.
    t.sizes[block] = size;
    if (t.kept) host::keep_block(block, size);
    return block;
}

void Free_Mem(byte* block, std::uint32_t size)
{
    TakenBlocks& t = taken_blocks();
    // Untied before release, so that the machine's state never refers to freed memory.
    if (t.sizes.erase(block) != 0 && t.kept) host::forget_block(block);
    dos::release(block, size);
}

void kit::keep_program_memory()
{
    TakenBlocks& t = taken_blocks();
    // From here on Get_Mem and Free_Mem register and drop blocks themselves.
    t.kept = true;
    for (const auto& [block, size] : t.sizes) host::keep_block(block, size);
    keep_palette(true);
}

void kit::forget_program_memory()
{
    TakenBlocks& t = taken_blocks();
    t.kept = false;
    // The blocks stay allocated and recorded, so a later loop can keep them again.
    for (const auto& [block, size] : t.sizes) host::forget_block(block);
    keep_palette(false);
}

void Get_Time(word& hour, word& minute, word& second, word& sec100)
{
    const dos::Time now = dos::time_of_day();
    hour = now.hour;
    minute = now.minute;
    second = now.second;
    sec100 = now.hundredths;
}

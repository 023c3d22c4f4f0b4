// Program start and end, run-time errors and the heap.
#include <cstdio>

#include "host/host.h"
#include "host/settings.h"
#include "runtime/dos.h"
#include "tarvo.h"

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
    std::printf("Runtime error %d\n", code);
    dos::exit(code);
}

byte* Get_Mem(std::uint32_t size)
{
    byte* block = dos::allocate(size);
    // Run_Error does not return, so a caller never receives null and needs no check of its own.
    if (!block) Run_Error(203);
    return block;
}

void Free_Mem(byte* block, std::uint32_t size)
{
    dos::release(block, size);
}

void Get_Time(word& hour, word& minute, word& second, word& sec100)
{
    // One reading fills all four values, so they belong to the same moment; separate readings
    // could straddle a change of second and mix 59 with the next minute.
    const dos::Time now = dos::time_of_day();
    hour = now.hour;
    minute = now.minute;
    second = now.second;
    sec100 = now.hundredths;
}

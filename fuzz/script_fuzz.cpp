// The headless host's input script: any bytes give events or one error naming the line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const host::ScriptResult r = host::parse_script(text, "s.txt", "ruckon");
    if (!r.error.empty()) {
        if (!r.events.empty() || r.error.rfind("s.txt:", 0) != 0) std::abort();
        return 0;
    }
    for (const host::ScriptEvent& ev : r.events)
        if (ev.time_ms < 0 || ev.line < 1) std::abort();
    return 0;
}

// The settings file's reader: any text is taken or refused with one line that names the file
// and a line of it; what is taken names settings of the table, once each, in order of lines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<host::settings::FileLine> lines;
    const std::string refusal = host::settings::parse_settings_file(text, "f", lines);
    if (!refusal.empty()) {
        if (refusal.rfind("f:", 0) != 0 || refusal.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    int last_line = 0;
    for (const host::settings::FileLine& l : lines) {
        if (l.line <= last_line) std::abort();
        last_line = l.line;
        bool known = false;
        for (const host::settings::Setting& s : host::settings::table()) known |= l.name == s.name;
        if (!known) std::abort();
        for (const host::settings::FileLine& other : lines)
            if (&other != &l && other.name == l.name) std::abort();
    }
    return 0;
}

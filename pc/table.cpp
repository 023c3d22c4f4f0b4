// The PC's program table: every program of the game directory by its DOS name.
#include "pc/table.h"

#include <strings.h>

#include "pc/entries.h"

namespace pc {

namespace {

constexpr host::Program table[] = {
    {"run", run_main},         {"SETUP", setup_main},     {"mixstow", mixstow_main},
    {"mixback", mixback_main}, {"intro.exe", intro_main}, {"DMP", dmp_main},
    {"ruckon", ruckon_main},
};

bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

host::ProgramTable programs()
{
    return table;
}

const host::Program* program_named(std::string_view file_name)
{
    for (const host::Program& p : table) {
        const std::string_view dos = p.name;
        if (same_name(file_name, dos)) return &p;
        const std::size_t dot = dos.rfind('.');
        if (dot != std::string_view::npos && same_name(file_name, dos.substr(0, dot))) return &p;
    }
    return nullptr;
}

}  // namespace pc

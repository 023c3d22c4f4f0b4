// The PC's program table: every program of the game directory by its DOS name.
#include "pc/table.h"

#include "pc/entries.h"

namespace pc {

namespace {

constexpr host::Program table[] = {
    {"run", run_main},         {"SETUP", setup_main},     {"mixstow", mixstow_main},
    {"mixback", mixback_main}, {"intro.exe", intro_main}, {"DMP", dmp_main},
    {"ruckon", ruckon_main},
};

}  // namespace

host::ProgramTable programs()
{
    return table;
}

const host::Program* program_named(std::string_view file_name)
{
    return host::find_program(table, file_name);
}

}  // namespace pc

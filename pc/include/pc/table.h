// The PC's program table.
#pragma once

#include <string_view>

#include "host/program.h"

namespace pc {

host::ProgramTable programs();

// The program of the table that a file of the game directory named `file_name` starts: the one
// whose DOS name it is, regardless of case, or that name without its extension (INTRO for
// intro.exe), as the command interpreter finds them; nullptr for any other name.
const host::Program* program_named(std::string_view file_name);

}  // namespace pc

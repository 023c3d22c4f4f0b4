// The PC's program table.
#pragma once

#include "host/program.h"

namespace pc {

host::ProgramTable programs();

}  // namespace pc

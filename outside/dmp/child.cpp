// Starting the command and waiting for it, as a DOS program's EXEC did.
#include "child.h"

#include "host/program.h"

namespace dmp {

int run_child(const std::string& command)
{
    return host::exec(command);
}

}  // namespace dmp

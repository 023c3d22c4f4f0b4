// The game on two machines needs the link's sockets, which the Windows build does not have yet:
// asked for one, the program ends with one line and exit code 2, as when no game can be had.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/frontend.h"

namespace host {

std::unique_ptr<Frontend> make_net_frontend(std::unique_ptr<Frontend>, const char* program)
{
    std::fprintf(stderr, "%s: a game on two machines is not available in the Windows build\n",
                 program);
    std::_Exit(2);
}

}  // namespace host

// A Windows session always has its desktop to open a window on, unless SDL is asked for a
// driver without a display.
#include <cstdlib>
#include <cstring>

#include "display_probe.h"

namespace host {

bool display_reachable()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !(driver &&
             (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0));
}

}  // namespace host

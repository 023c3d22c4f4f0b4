// MouseReset: the launcher's one mouse routine, the driver's reset service (function 0000h).
#include "host/mouse.h"
#include "launcher.h"

namespace launcher {

// The driver answers with the button count; no driver leaves nothing to count.
void MouseReset(std::int16_t& count)
{
    int buttons = 0;
    const bool answered = host::mouse_driver::reset(buttons);
    count = answered ? static_cast<std::int16_t>(buttons) : std::int16_t{0};
}

}  // namespace launcher

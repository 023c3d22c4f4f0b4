// Which machine's devices act when: in a match the joiner supplies the device player 2 steers
// with (input_tap::player_two) and the host the other; outside a match the host supplies the
// mouse, and both the keyboard, as two players share one (the hall of fame takes a name's Enter
// from the port, so each player ends their own).
#pragma once

#include "net/wire.h"

namespace net {

// What of a machine's frame of events reaches the PC. A key pressed on the machine that does not
// supply the keyboard still types into the BIOS queue; a modifier there does nothing.
FrameInput supplied(const FrameInput& events, bool joiner);

}  // namespace net

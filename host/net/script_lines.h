// A game on two machines written down as the headless host's input script (RUCKON_NET_SCRIPT):
// the input both machines gave the PC, at the times they gave it.
#pragma once

#include <cstdint>
#include <string>

#include "net/wire.h"

namespace net {

// A frame's events of one machine as lines of `program`'s script at `ms` on its clock. A key's
// press, release and keystroke in a row, as the script's `type` gives them, are one `type` of a
// letter, digit, '-' or '.'; an event the script cannot say (a key to the port alone, relative
// motion, all keys let go) is a comment.
std::string script_lines(const std::string& program, std::int64_t ms, const FrameInput& events);

}  // namespace net

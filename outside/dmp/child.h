// The command DMP runs while it plays.
#pragma once

#include <string>

namespace dmp {

// Runs `command` on the PC, as a DOS program's EXEC did, and returns its exit code; the music
// keeps playing from the sound output while it runs.
int run_child(const std::string& command);

}  // namespace dmp

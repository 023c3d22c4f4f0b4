// The command DMP runs while it plays: through the command interpreter, as its child.
#pragma once

#include <string>

namespace dmp {

// The folder DMP itself lives in: the game directory, whose programs the command finds first.
std::string own_folder();

// Runs `command` with /bin/sh -c, `first_path` at the front of PATH, and waits for it. Returns
// its exit code (128 + the signal's number when a signal ended it), or -1 with `error` set when
// it could not be started.
int run_child(const std::string& command, const std::string& first_path, std::string& error);

}  // namespace dmp

// The command interpreter: on this host the POSIX shell, run as `/bin/sh -c LINE`.
#pragma once

#include <string>

namespace host {

// Runs `line` through /bin/sh -c, with `first_path` (when not empty) put in front of PATH, and
// waits for it. While it runs, Ctrl+C and Ctrl+\ are the child's to handle, as with system().
// Returns its exit code (128 + the signal's number when a signal ended it), or -1 with `error`
// set when the interpreter could not be started.
int run_command_line(const std::string& line, const std::string& first_path, std::string& error);

}  // namespace host

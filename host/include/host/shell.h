// The command interpreter: on this host the POSIX shell, run as `/bin/sh -c LINE`.
#pragma once

#include <string>

namespace host {

// Runs `line` through /bin/sh -c, with `first_path` (when not empty) put in front of PATH, and
// waits for it. While it runs, Ctrl+C and Ctrl+\ are the child's to handle, as with system().
// Returns its exit code (128 + the signal's number when a signal ended it), or -1 with `error`
// set when the interpreter could not be started.
int run_command_line(const std::string& line, const std::string& first_path, std::string& error);

// Where the programs of the game directory are found, for the front of PATH: the current
// directory by its full name ("." when that name cannot stand in PATH), then, when the game
// directory is a user's folder over an installed game (RUCKON_INSTALLED), the installed folder.
std::string game_directory_path();

}  // namespace host

// The command interpreter: on this host the POSIX shell, run as `/bin/sh -c LINE`.
#pragma once

#include <string>

namespace host {

// Runs `line` through /bin/sh -c, with `first_path` (when not empty) put in front of PATH, and
// waits for it. The command runs in a process group of its own; SIGINT, SIGTERM, SIGHUP and
// SIGQUIT that reach the caller while it runs are passed on to that group, and the caller
// waits until the command has ended. The interpreter starts with SIGINT ignored, so the
// programs it runs answer Ctrl+C themselves (the host's programs do) while it waits for them.
// Returns its exit code (128 + the signal's number when a signal ended it), or -1 with `error` set
// when the interpreter could not be started.
int run_command_line(const std::string& line, const std::string& first_path, std::string& error);

// The signal that asked the caller to stop while one of its commands ran: SIGTERM, SIGHUP or
// SIGQUIT, or SIGINT when the command ended by it too (a program that takes Ctrl+C as a request
// to quit, and ends normally, lets the caller go on). 0 when none did.
int stop_signal();

// Where the programs of the game directory are found, for the front of PATH: the current
// directory by its full name ("." when that name cannot stand in PATH), then, when the game
// directory is a user's folder over an installed game (RUCKON_INSTALLED), the installed folder.
std::string game_directory_path();

}  // namespace host

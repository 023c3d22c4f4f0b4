// The environment every test starts from, and the one the programs it runs are given.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Changes to an environment: a variable set to a value, or removed when the value is empty.
using Env = std::map<std::string, std::string>;

// A setting the suite never takes from the shell: every RUCKON_ and SDL_ variable, the display
// and audio settings the SDL front end reads, the colour setting of the text screen, and the
// folders the mixer falls back to.
bool is_scrubbed_variable(std::string_view name);

// Removes the scrubbed settings from this process and points XDG_RUNTIME_DIR at a private
// folder (mode 0700) of its own, removed when the process ends. Runs before any test.
void scrub_environment();

// This process's environment without the scrubbed settings (XDG_RUNTIME_DIR kept), with
// `changes` applied, as NAME=VALUE strings for execve.
std::vector<std::string> child_environment(const Env& changes = {});

}  // namespace testing_support

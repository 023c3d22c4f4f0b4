// The command's options: the whole command line, one option and CHARS after --setup.
#pragma once

#include <optional>
#include <string>

namespace command {

enum class Action { play, setup, settings, help, version };

struct Options {
    Action action = Action::play;
    std::optional<std::string> setup_chars;
    std::string error;  // why the command line is refused; empty when it is taken
};

Options parse(int argc, char** argv);

}  // namespace command

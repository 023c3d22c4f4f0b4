// The command's options: the whole command line, one option and CHARS after --setup, PORT
// after --host or HOST[:PORT] after --join and --watch.
#pragma once

#include <optional>
#include <string>

namespace command {

enum class Action { play, setup, settings, help, version, host, join, watch };

struct Options {
    Action action = Action::play;
    std::optional<std::string> setup_chars;
    // --host [PORT], --join HOST[:PORT] or CODE, --watch HOST[:PORT]: a game on two machines;
    // the setting's value,
    // empty for --host with no port.
    std::string net;
    std::string error;  // why the command line is refused; empty when it is taken
};

Options parse(int argc, char** argv);

// What the launch of --host is given in RUCKON_NET_HOST: the port asked for; with none, a code
// to give when there is a lobby to give one (RUCKON_LOBBY), else the game's port.
std::string net_host(const Options& o);

// --help's text: the options, with `text_screen` where --setup asks ("terminal", "console"),
// then `files`, the platform's paragraph on where the player's files are.
std::string usage(const char* text_screen, const char* files);

}  // namespace command

// The command's options.
#include "options.h"

#include "host/settings.h"

namespace command {

Options parse(int argc, char** argv)
{
    Options o;
    if (argc == 1) return o;
    const std::string option = argv[1];
    int allowed = 2;
    if (option == "--help" || option == "-h") {
        o.action = Action::help;
    } else if (option == "--version") {
        o.action = Action::version;
    } else if (option == "--settings") {
        o.action = Action::settings;
    } else if (option == "--setup") {
        o.action = Action::setup;
        allowed = 3;
        if (argc >= 3) o.setup_chars = argv[2];
    } else if (option == "--host") {
        o.action = Action::host;
        allowed = 3;
        // No port: the command chooses, by whether a lobby is set.
        o.net = argc >= 3 ? argv[2] : "";
        const bool digits = !o.net.empty() && o.net.size() <= 5 &&
                            o.net.find_first_not_of("0123456789") == std::string::npos;
        if (argc >= 3 && (!digits || std::stoi(o.net) < 1 || std::stoi(o.net) > 65535))
            o.error = "--host takes a UDP port from 1 to 65535, not '" + o.net + "'";
    } else if (option == "--join") {
        o.action = Action::join;
        allowed = 3;
        if (argc < 3 || argv[2][0] == '\0')
            o.error = "'--join' takes the host to join, HOST or HOST:PORT";
        else
            o.net = argv[2];
    } else if (option == "--watch") {
        o.action = Action::watch;
        allowed = 3;
        if (argc < 3 || argv[2][0] == '\0')
            o.error = "'--watch' takes the host whose game to watch, HOST or HOST:PORT";
        else
            o.net = argv[2];
    } else {
        o.error = "unknown option '" + option + "'";
        return o;
    }
    if (argc > allowed) o.error = "unexpected '" + std::string(argv[allowed]) + "'";
    return o;
}

std::string net_host(const Options& o)
{
    if (!o.net.empty()) return o.net;
    if (!host::settings::values().lobby.empty()) return "code";
    return std::to_string(host::settings::default_net_port);
}

}  // namespace command

// The command's options.
#include "options.h"

#include "host/settings.h"

namespace command {

// Turns the command line into an Options value and supplies the texts that depend on it. Parsing
// looks at argv[1] alone to pick the action, takes at most one value after it, and reports a
// refusal through the error field instead of printing or exiting, so a caller has to test that
// field before acting on the rest. net_host then works from the parsed result, while usage builds
// the help text independently of it.
Options parse(int argc, char** argv)
{
    Options o;
    if (argc == 1) return o;
    const std::string option = argv[1];
    // Counts the program name too, so 2 means an option without a value, and argv[allowed] is the
    // first surplus argument.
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
        // Stays unset when no characters follow, which differs from an empty argument; the
        // characters are not checked here.
        if (argc >= 3) o.setup_chars = argv[2];
    } else if (option == "--host") {
        o.action = Action::host;
        allowed = 3;
        // No port: the command chooses, by whether a lobby is set.
        o.net = argc >= 3 ? argv[2] : "";
        // Must be settled before std::stoi runs: digits only and at most five of them, so it can
        // neither throw nor overflow. 70000 passes this test and is then refused by the range.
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
        // Returns at once so that the surplus check below cannot replace this message.
        return o;
    }
    if (argc > allowed) o.error = "unexpected '" + std::string(argv[allowed]) + "'";
    return o;
}

// An explicit port wins over the lobby: --host 9000 gives "9000" even with a lobby set.
std::string net_host(const Options& o)
{
    if (!o.net.empty()) return o.net;
    if (!host::settings::values().lobby.empty()) return "code";
    return std::to_string(host::settings::default_net_port);
}

std::string usage(const char* text_screen, const char* files)
{
    std::string text =
        "Usage: ruckon97 [--setup [CHARS] | --settings | --host [PORT] | --join HOST[:PORT] |\n"
        "                 --watch HOST[:PORT]]\n"
        "Play Ruckon '97, a bat-and-ball arcade game from 1997.\n"
        "\n"
        "  (no option)      start the game; the first time, choose the sound settings first\n"
        "  --setup          choose the sound settings again, in the ";
    // Lands in the middle of a sentence, so it should be a bare noun without a newline.
    text += text_screen;
    text +=
        "\n"
        "  --setup CHARS    take the sound settings as five characters, one each for card,\n"
        "                   port, interrupt, DMA and rate: 52513 is a SoundBlaster 16 at 220h,\n"
        "                   IRQ 5, DMA 1, 32000 Hz; 00000 is no sound card\n"
        "  --settings       show every setting, its value and where it came from: the\n"
        "                   environment, the settings file or the default\n"
        "  --host [PORT]    play with another machine: wait for it on UDP port PORT\n"
        "                   (9797 when not given); this machine has player 1. With no\n"
        "                   PORT and a lobby set (RUCKON_LOBBY), show a code to give instead\n"
        "  --join HOST[:PORT]\n"
        "                   play with the machine HOST that hosts the game; or --join CODE,\n"
        "                   the host's code, through the lobby\n"
        "  --watch HOST[:PORT]\n"
        "                   watch the game the machine HOST hosts, from its start, without\n"
        "                   playing; or --watch CODE, the host's code, through the lobby\n"
        "  --help           show this help and end\n"
        "  --version        show the version and end\n"
        "\n";
    text += files;
    return text;
}

}  // namespace command

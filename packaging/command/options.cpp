// The command's options.
#include "options.h"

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
    } else {
        o.error = "unknown option '" + option + "'";
        return o;
    }
    if (argc > allowed) o.error = "unexpected '" + std::string(argv[allowed]) + "'";
    return o;
}

}  // namespace command

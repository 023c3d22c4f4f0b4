// EXEC in the page: the page is one program, so a command line names one of the programs
// linked into it, which runs in-process and returns its exit code.
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "host/shell.h"

// The game's main(), linked into the page under this name.
int ruckon_game_main(int argc, char** argv);

namespace host {

namespace {

struct Program {
    const char* name;
    int (*main)(int, char**);
};

constexpr Program programs[] = {{"ruckon", ruckon_game_main}};

}  // namespace

int run_command_line(const std::string& line, const std::string&, std::string& error)
{
    std::istringstream words(line);
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    if (args.empty()) return 0;
    std::string name = args[0].substr(args[0].rfind('/') + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Program& p : programs) {
        if (name != p.name) continue;
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return p.main(static_cast<int>(args.size()), argv.data());
    }
    error = args[0] + ": not found";
    return 127;
}

int stop_signal()
{
    return 0;
}

std::string game_directory_path()
{
    return ".";
}

}  // namespace host

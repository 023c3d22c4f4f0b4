// The PC of the tests: every program of the game directory, each of which a test can replace with
// a stand-in, and the programs that only tests run. The program is chosen by the name this file
// is started under, so a test links or copies it into a folder as `run`, `DMP` or any other.
//
// A stand-in is a file of the program's name in the current folder whose first line is
// "#stand-in". The stand-in appends its name and arguments to calls.log ("NAME|ARG|ARG"), then
// does what the file's further lines say, in order:
//
//   echo-args        writes each argument as <ARG> to standard output
//   wait-for NAME    polls the keyboard, as a waiting program does, until the file NAME exists
//   exit N           ends with exit code N
//   exit-arg         ends with the first argument as exit code
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/files.h"
#include "host/program.h"
#include "host/timing.h"
#include "pc/entries.h"

int voicewriter_main(int argc, char** argv);

namespace {

const char* stand_in_mark = "#stand-in";

bool is_stand_in(const std::string& name, std::string& text)
{
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return text.rfind(stand_in_mark, 0) == 0;
}

int stand_in(int argc, char** argv, const std::string& text)
{
    std::string call = std::filesystem::path(argv[0]).filename().string();
    for (int i = 1; i < argc; ++i) call += std::string("|") + argv[i];
    std::ofstream("calls.log", std::ios::app) << call << "\n";
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string verb, arg;
        words >> verb >> arg;
        if (verb == "echo-args") {
            for (int i = 1; i < argc; ++i) std::printf("<%s>", argv[i]);
            std::fflush(stdout);
        } else if (verb == "wait-for") {
            while (!std::filesystem::exists(arg)) host::input_poll();
        } else if (verb == "exit") {
            return std::stoi(arg);
        } else if (verb == "exit-arg") {
            return argc > 1 ? std::atoi(argv[1]) : 0;
        }
    }
    return 0;
}

template <host::ProgramMain real>
int or_stand_in(int argc, char** argv)
{
    std::string text;
    if (is_stand_in(host::files::resolve(argv[0]), text)) return stand_in(argc, argv, text);
    return real(argc, argv);
}

constexpr host::Program table[] = {
    {"run", or_stand_in<pc::run_main>},         {"SETUP", or_stand_in<pc::setup_main>},
    {"mixstow", or_stand_in<pc::mixstow_main>}, {"mixback", or_stand_in<pc::mixback_main>},
    {"intro.exe", or_stand_in<pc::intro_main>}, {"DMP", or_stand_in<pc::dmp_main>},
    {"ruckon", or_stand_in<pc::ruckon_main>},   {"voicewriter", voicewriter_main},
};

}  // namespace

int main(int argc, char** argv)
{
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    return host::start_pc(table, name.c_str(), argc, argv);
}

// ruckon97, the installed game's one command: it finds the installed game folder beside its own
// program, makes the user's game folder, and starts SETUP or the launcher run there, with the
// installed folder named in RUCKON_INSTALLED so that the programs see both as one directory.
#include <dirent.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/settings.h"
#include "options.h"
#include "userfolder.h"

namespace {

constexpr int exit_usage = 2;
constexpr int exit_user_folder = 2;
constexpr int exit_not_installed = 1;

using command::Action;
using command::Options;
using command::parse;

const char* const usage_text =
    "Usage: ruckon97 [--setup [CHARS] | --settings | --host [PORT] | --join HOST[:PORT]]\n"
    "Play Ruckon '97, a bat-and-ball arcade game from 1997.\n"
    "\n"
    "  (no option)      start the game; the first time, choose the sound settings first\n"
    "  --setup          choose the sound settings again, in the terminal\n"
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
    "  --help           show this help and end\n"
    "  --version        show the version and end\n"
    "\n"
    "The settings, the hall of fame and the saved voice volume are kept in\n"
    "$XDG_DATA_HOME/ruckon97 (by default ~/.local/share/ruckon97).\n"
    "Settings and key bindings are read from $XDG_CONFIG_HOME/ruckon97/settings (by\n"
    "default ~/.config/ruckon97/settings), NAME = VALUE lines; the environment wins.\n"
    "See ruckon97(6) for the keys and the settings.\n";

// The folder of this program by its real name: from /proc/self/exe, or where /proc is not
// there, from the name it was started by when that is a path.
std::string own_folder(const char* argv0)
{
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    std::string exe;
    if (n > 0) {
        exe.assign(buf.data(), static_cast<std::size_t>(n));
    } else if (std::strchr(argv0, '/')) {
        if (char* real = realpath(argv0, nullptr)) {
            exe = real;
            std::free(real);
        }
    }
    return exe.substr(0, exe.rfind('/'));
}

// The installed game folder by its real name, or empty when it is not where it belongs.
std::string installed_folder(const std::string& own)
{
    if (own.empty()) return "";
    const std::string folder = own + "/" + RUCKON_GAME_FOLDER_FROM_COMMAND;
    char* real = realpath(folder.c_str(), nullptr);
    if (!real) return "";
    std::string name = real;
    std::free(real);
    return access((name + "/run").c_str(), X_OK) == 0 ? name : "";
}

// Whether the folder holds the file, with its name in any case, as DOS would find it.
// The name of `file` in `folder` as it is written there, matched without regard to case as DOS
// names are; empty when there is none.
std::string name_in(const std::string& folder, const char* file)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return {};
    std::string found;
    while (const dirent* e = readdir(dir))
        if (found.empty() && strcasecmp(e->d_name, file) == 0) found = e->d_name;
    closedir(dir);
    return found;
}

// The settings run reads: the user's ruckon.cfg, or where there is none the installed one.
bool has_usable_settings(const std::string& installed)
{
    for (const std::string& folder : {std::string("."), installed}) {
        const std::string name = name_in(folder, "ruckon.cfg");
        if (!name.empty()) return host::files::usable_settings(folder + "/" + name);
    }
    return false;
}

int run_and_wait(const std::string& program, std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        execv(program.c_str(), argv.data());
        std::fprintf(stderr, "ruckon97: cannot start %s: %s\n", program.c_str(),
                     std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

[[noreturn]] void run_instead(const std::string& program, std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    execv(program.c_str(), argv.data());
    std::fprintf(stderr, "ruckon97: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    std::exit(127);
}

// The user's folder made and entered, with the installed folder named for the programs.
int enter_user_folder(const std::string& installed)
{
    const std::string folder = command::user_folder_name([](const char* n) { return getenv(n); });
    if (folder.empty()) {
        std::fprintf(stderr, "ruckon97: no home folder to keep the game's files in\n");
        return exit_user_folder;
    }
    const char* home = getenv("HOME");
    if (const std::string tree = command::installed_tree_of(folder, installed, home ? home : "");
        !tree.empty()) {
        std::fprintf(stderr,
                     "ruckon97: the game folder %s lies in the installed game's tree %s, which "
                     "is never written\n",
                     folder.c_str(), tree.c_str());
        return exit_user_folder;
    }
    if (const auto error = command::make_user_folder(folder)) {
        std::fprintf(stderr, "ruckon97: %s\n", error->c_str());
        return exit_user_folder;
    }
    if (const std::string why = command::not_the_players(folder); !why.empty()) {
        std::fprintf(stderr, "ruckon97: the game folder %s is not the player's own: %s\n",
                     folder.c_str(), why.c_str());
        return exit_user_folder;
    }
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "ruckon97: cannot enter the game folder %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        return exit_user_folder;
    }
    setenv("RUCKON_INSTALLED", installed.c_str(), 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    if (!o.error.empty()) {
        std::fprintf(stderr, "ruckon97: %s; 'ruckon97 --help' lists the options\n",
                     o.error.c_str());
        return exit_usage;
    }
    if (o.action == Action::help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (o.action == Action::settings) {
        std::fputs(host::settings::report().c_str(), stdout);
        return 0;
    }
    if (o.action == Action::version) {
        std::printf("ruckon97 (Ruckon '97) %s\n", RUCKON_VERSION);
        return 0;
    }

    const std::string own = own_folder(argv[0]);
    const std::string installed = installed_folder(own);
    if (installed.empty()) {
        std::fprintf(stderr, "ruckon97: the game's files are not in %s/%s\n",
                     own.empty() ? "(the command's folder)" : own.c_str(),
                     RUCKON_GAME_FOLDER_FROM_COMMAND);
        return exit_not_installed;
    }
    if (installed.find(':') != std::string::npos) {
        std::fprintf(stderr, "ruckon97: the game cannot run from %s: the name holds a ':'\n",
                     installed.c_str());
        return exit_not_installed;
    }
    if (const int failed = enter_user_folder(installed)) return failed;

    const std::string setup = installed + "/setup";
    if (o.action == Action::setup) {
        if (o.setup_chars) run_instead(setup, {"setup", *o.setup_chars});
        run_instead(setup, {"setup"});
    }
    if (!has_usable_settings(installed)) {
        if (const int code = run_and_wait(setup, {"setup"})) return code;
    }
    // A game on two machines: the launch, and only the launch, plays in step with the other.
    // --host without a port hosts by a code when there is a lobby to give one, and waits on
    // the game's port when there is none.
    if (o.action == Action::host)
        setenv("RUCKON_NET_HOST",
               !o.net.empty() ? o.net.c_str()
               : host::settings::values().lobby.empty()
                   ? std::to_string(host::settings::default_net_port).c_str()
                   : "code",
               1);
    if (o.action == Action::join) setenv("RUCKON_NET_JOIN", o.net.c_str(), 1);
    run_instead(installed + "/run", {"run"});
}

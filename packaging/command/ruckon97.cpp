// ruckon97, the installed game's one command: it finds the installed game folder beside its own
// program, makes the user's game folder, and starts SETUP or the launcher run there, with the
// installed folder named in RUCKON_INSTALLED so that the programs see both as one directory.
#include <SDL.h>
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
constexpr int exit_settings = 2;

using command::Action;
using command::Options;
using command::parse;

const char* const files_text =
    "The sound settings (ruckon.cfg), the hall of fame and the saved voice volume are\n"
    "kept in $XDG_DATA_HOME/ruckon97 (by default ~/.local/share/ruckon97).\n"
    "The settings file, $XDG_CONFIG_HOME/ruckon97/settings (by default\n"
    "~/.config/ruckon97/settings), holds the host's settings and key bindings as\n"
    "NAME = VALUE lines; the environment wins over it.\n"
    "See ruckon97(6) for the keys and the settings.\n";

// The player has no terminal to read a message in, as the window decides it (RUCKON_TEXT, and
// whether standard output is a terminal), and a display to show one on.
bool without_terminal()
{
    const char* host = std::getenv("RUCKON_HOST");
    const char* text = std::getenv("RUCKON_TEXT");
    const std::string where = text ? text : "";
    if ((host && std::strcmp(host, "headless") == 0) || where == "terminal") return false;
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    return display && (where == "window" || isatty(STDOUT_FILENO) != 1);
}

// A message that ends the command: on standard error, and without a terminal in a message box
// too, since no window of the game is open to show it.
int refuse(const std::string& message, int code)
{
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
    if (without_terminal()) {
        std::string shown = message;
        while (!shown.empty() && shown.back() == '\n') shown.pop_back();
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Ruckon '97", shown.c_str(), nullptr);
    }
    return code;
}

// What the launch's programs say of the settings (the environment's and the settings file's) as
// they read them, or nothing when they take them: read once in a process of its own, since a
// refusal ends the process that reads them.
std::string settings_refusal()
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return {};
    }
    if (child == 0) {
        close(pipe_fds[0]);
        dup2(pipe_fds[1], STDERR_FILENO);
        host::settings::read();
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string said;
    char buf[512];
    for (ssize_t got; (got = read(pipe_fds[0], buf, sizeof buf)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        said.append(buf, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::string() : said;
}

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
    std::exit(
        refuse("ruckon97: cannot start " + program + ": " + std::strerror(errno) + "\n", 127));
}

// The user's folder made and entered, with the installed folder named for the programs.
int enter_user_folder(const std::string& installed)
{
    const std::string folder = command::user_folder_name([](const char* n) { return getenv(n); });
    if (folder.empty()) {
        return refuse("ruckon97: no home folder to keep the game's files in\n", exit_user_folder);
    }
    const char* home = getenv("HOME");
    if (const std::string tree = command::installed_tree_of(folder, installed, home ? home : "");
        !tree.empty()) {
        return refuse("ruckon97: the game folder " + folder +
                          " lies in the installed game's tree " + tree +
                          ", which is never written\n",
                      exit_user_folder);
    }
    if (const auto error = command::make_user_folder(folder)) {
        return refuse("ruckon97: " + *error + "\n", exit_user_folder);
    }
    if (const std::string why = command::not_the_players(folder); !why.empty()) {
        return refuse(
            "ruckon97: the game folder " + folder + " is not the player's own: " + why + "\n",
            exit_user_folder);
    }
    if (chdir(folder.c_str()) != 0) {
        return refuse(
            "ruckon97: cannot enter the game folder " + folder + ": " + std::strerror(errno) + "\n",
            exit_user_folder);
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
        std::fputs(command::usage("terminal", files_text).c_str(), stdout);
        return 0;
    }
    if (o.action == Action::settings) {
        std::fputs(host::settings::report().c_str(), stdout);
        if (const std::string file = host::settings::settings_file(); file.empty())
            std::puts(
                "No settings file: neither XDG_CONFIG_HOME nor HOME names an absolute folder.");
        else if (access(file.c_str(), F_OK) != 0)
            std::printf("No settings file: it would be %s.\n", file.c_str());
        return 0;
    }
    if (o.action == Action::version) {
        std::printf("ruckon97 (Ruckon '97) %s\n", RUCKON_VERSION);
        return 0;
    }

    // Without a terminal a refusal of the settings is shown before the launch, which would end
    // before it had a window to show it in. From a shell the settings' first reader says it as
    // ever.
    if (without_terminal())
        if (const std::string refused = settings_refusal(); !refused.empty())
            return refuse(refused, exit_settings);

    const std::string own = own_folder(argv[0]);
    const std::string installed = installed_folder(own);
    if (installed.empty()) {
        return refuse("ruckon97: the game's files are not in " +
                          (own.empty() ? std::string("(the command's folder)") : own) + "/" +
                          RUCKON_GAME_FOLDER_FROM_COMMAND + "\n",
                      exit_not_installed);
    }
    if (installed.find(':') != std::string::npos) {
        return refuse(
            "ruckon97: the game cannot run from " + installed + ": the name holds a ':'\n",
            exit_not_installed);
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
    if (o.action == Action::host) setenv("RUCKON_NET_HOST", command::net_host(o).c_str(), 1);
    if (o.action == Action::join) setenv("RUCKON_NET_JOIN", o.net.c_str(), 1);
    if (o.action == Action::watch) setenv("RUCKON_NET_WATCH", o.net.c_str(), 1);
    run_instead(installed + "/run", {"run"});
}

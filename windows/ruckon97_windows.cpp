// ruckon97.exe, the Windows game folder's command: the game's files are in the folder of its
// own program; it makes the player's folder, %APPDATA%\ruckon97, and starts SETUP or the
// launcher run there, with the game folder named in RUCKON_INSTALLED so that the programs see
// both as one directory. It waits for the program it started and ends with its exit code.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/settings.h"
#include "options.h"

namespace {

constexpr int exit_usage = 2;
constexpr int exit_user_folder = 2;
constexpr int exit_not_installed = 1;

using command::Action;

const char* const files_text =
    "The sound settings (ruckon.cfg), the hall of fame and the saved voice volume are\n"
    "kept in %APPDATA%\\ruckon97. The settings file, %APPDATA%\\ruckon97\\settings, holds\n"
    "the host's settings and key bindings as NAME = VALUE lines; the environment wins\n"
    "over it.\n";

// The folder of this program, with forward slashes as the game's programs write paths.
std::string own_folder()
{
    std::vector<char> name(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            std::string path(name.data(), n);
            for (char& c : path)
                if (c == '\\') c = '/';
            return path.substr(0, path.rfind('/'));
        }
        name.resize(name.size() * 2);
    }
}

bool is_file(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The settings run reads: the player's ruckon.cfg, or where there is none the game folder's
// (Windows finds a name in any case, as DOS does).
bool has_usable_settings(const std::string& installed)
{
    for (const std::string& folder : {std::string("."), installed})
        if (is_file(folder + "/ruckon.cfg"))
            return host::files::usable_settings(folder + "/ruckon.cfg");
    return false;
}

// An argument as the C runtime splits the command line again.
std::string quoted(const std::string& arg)
{
    std::string q = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, '\\');
    return q + "\"";
}

// Starts the program of the game folder with `args` (its name first) in this console, and
// gives its exit code once it has ended.
int run_and_wait(const std::string& program, const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + quoted(a);
    std::fflush(stdout);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &start, &process)) {
        std::fprintf(stderr, "ruckon97: cannot start %s (error %lu)\n", program.c_str(),
                     GetLastError());
        return 127;
    }
    CloseHandle(process.hThread);
    // Ctrl+C reaches the program in the same console: this one waits for it to end.
    SetConsoleCtrlHandler(nullptr, TRUE);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// The player's folder made and entered, with the game folder named for the programs.
int enter_user_folder(const std::string& installed)
{
    const char* app_data = std::getenv("APPDATA");
    if (!app_data || !*app_data) {
        std::fprintf(stderr,
                     "ruckon97: no application data folder (APPDATA) to keep the game's "
                     "files in\n");
        return exit_user_folder;
    }
    const std::string folder = std::string(app_data) + "\\ruckon97";
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "ruckon97: cannot make the game folder %s (error %lu)\n",
                     folder.c_str(), GetLastError());
        return exit_user_folder;
    }
    const DWORD a = GetFileAttributesA(folder.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY) ||
        (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        std::fprintf(stderr, "ruckon97: the game folder %s is not a folder of its own\n",
                     folder.c_str());
        return exit_user_folder;
    }
    if (!SetCurrentDirectoryA(folder.c_str())) {
        std::fprintf(stderr, "ruckon97: cannot enter the game folder %s (error %lu)\n",
                     folder.c_str(), GetLastError());
        return exit_user_folder;
    }
    _putenv_s("RUCKON_INSTALLED", installed.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const command::Options o = command::parse(argc, argv);
    if (!o.error.empty()) {
        std::fprintf(stderr, "ruckon97: %s; 'ruckon97 --help' lists the options\n",
                     o.error.c_str());
        return exit_usage;
    }
    if (o.action == Action::help) {
        std::fputs(command::usage("console", files_text).c_str(), stdout);
        return 0;
    }
    if (o.action == Action::settings) {
        std::fputs(host::settings::report().c_str(), stdout);
        if (const std::string file = host::settings::settings_file(); file.empty())
            std::puts("No settings file: APPDATA names no folder.");
        else if (!is_file(file))
            std::printf("No settings file: it would be %s.\n", file.c_str());
        return 0;
    }
    if (o.action == Action::version) {
        std::printf("ruckon97 (Ruckon '97) %s\n", RUCKON_VERSION);
        return 0;
    }

    const std::string installed = own_folder();
    if (installed.empty() || !is_file(installed + "/run.exe")) {
        std::fprintf(stderr, "ruckon97: the game's files are not beside ruckon97.exe in %s\n",
                     installed.empty() ? "(its folder)" : installed.c_str());
        return exit_not_installed;
    }
    if (const int failed = enter_user_folder(installed)) return failed;

    const std::string setup = installed + "/setup.exe";
    if (o.action == Action::setup)
        return o.setup_chars ? run_and_wait(setup, {"setup", *o.setup_chars})
                             : run_and_wait(setup, {"setup"});
    if (!has_usable_settings(installed)) {
        if (const int code = run_and_wait(setup, {"setup"})) return code;
    }
    // A game on two machines: the launch, and only the launch, plays in step with the other.
    // --host without a port hosts by a code when there is a lobby to give one, and waits on
    // the game's port when there is none.
    if (o.action == Action::host) _putenv_s("RUCKON_NET_HOST", command::net_host(o).c_str());
    if (o.action == Action::join) _putenv_s("RUCKON_NET_JOIN", o.net.c_str());
    if (o.action == Action::watch) _putenv_s("RUCKON_NET_WATCH", o.net.c_str());
    return run_and_wait(installed + "/run.exe", {"run"});
}

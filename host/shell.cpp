// Starting the command interpreter and waiting for it, as DOS's EXEC of COMMAND.COM did.
#include "shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace host {

namespace {

constexpr const char* interpreter = "/bin/sh";

// The environment with `first_path` put in front of PATH.
std::vector<std::string> child_environment(const std::string& first_path)
{
    std::vector<std::string> env;
    std::string path = "PATH=" + first_path;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "PATH=", 5) == 0) {
            if ((*e)[5] != '\0') path += std::string(":") + (*e + 5);
        } else {
            env.emplace_back(*e);
        }
    }
    if (!std::getenv("PATH")) path += ":/usr/local/bin:/usr/bin:/bin";
    env.push_back(path);
    return env;
}

// Ctrl+C and Ctrl+\ go to the program that runs; the caller goes on afterwards.
class InterruptsToChild {
public:
    InterruptsToChild()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int_);
        sigaction(SIGQUIT, &ignore, &old_quit_);
    }
    ~InterruptsToChild()
    {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGQUIT, &old_quit_, nullptr);
    }
    InterruptsToChild(const InterruptsToChild&) = delete;
    InterruptsToChild& operator=(const InterruptsToChild&) = delete;

private:
    struct sigaction old_int_ {};
    struct sigaction old_quit_ {};
};

}  // namespace

std::string game_directory_path()
{
    std::string path = ".";
    if (char* cwd = getcwd(nullptr, 0)) {
        if (std::strchr(cwd, ':') == nullptr) path = cwd;
        std::free(cwd);
    }
    const char* installed = std::getenv("RUCKON_INSTALLED");
    if (installed && *installed && std::strchr(installed, ':') == nullptr)
        path += std::string(":") + installed;
    return path;
}

int run_command_line(const std::string& line, const std::string& first_path, std::string& error)
{
    std::vector<std::string> env;
    std::vector<char*> envp;
    if (!first_path.empty()) {
        env = child_environment(first_path);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    std::string sh = "sh", dash_c = "-c", command = line;
    char* argv[] = {sh.data(), dash_c.data(), command.data(), nullptr};

    const InterruptsToChild interrupts;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int failed = posix_spawn(&child, interpreter, nullptr, &attr, argv,
                                   envp.empty() ? environ : envp.data());
    posix_spawnattr_destroy(&attr);
    if (failed != 0) {
        error = std::string("cannot run the command interpreter: ") + std::strerror(failed);
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace host

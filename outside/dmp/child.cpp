// Starting the command and waiting for it, as a DOS program's EXEC did; Ctrl+C and Ctrl+\ are
// the child's to handle while it runs, as with system().
#include "child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace dmp {

namespace {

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

}  // namespace

std::string own_folder()
{
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string exe(buf.data(), static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : exe.substr(0, slash));
}

int run_child(const std::string& command, const std::string& first_path, std::string& error)
{
    std::vector<std::string> env = child_environment(first_path);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string shell = "/bin/sh", dash_c = "-c", cmd = command;
    char* argv[] = {shell.data(), dash_c.data(), cmd.data(), nullptr};

    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], nullptr, &attr, argv, envp.data());
    posix_spawnattr_destroy(&attr);
    int code = -1;
    if (failed != 0) {
        error = std::string("cannot run the command interpreter: ") + std::strerror(failed);
    } else {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return code;
}

}  // namespace dmp

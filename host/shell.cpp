// Starting the command interpreter and waiting for it, as DOS's EXEC of COMMAND.COM did.
#include "shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "host/files.h"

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

constexpr int forwarded_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A command that does not end within this time after a request to stop is killed.
constexpr int stop_grace_ms = 3000;

// Read and written by the signal handler.
volatile sig_atomic_t child_group = 0;
volatile sig_atomic_t received = 0;       // by the running command
volatile sig_atomic_t stop_received = 0;  // by the running command: not SIGINT
volatile sig_atomic_t stop = 0;

void forward(int sig)
{
    received = sig;
    if (sig != SIGINT) {
        stop_received = sig;
        stop = sig;
    }
    const pid_t group = child_group;
    if (group > 0) kill(-group, sig);
}

// The four signals go to the running command's group while this object lives. SIGINT is
// ignored until the command has started, so that the command interpreter inherits it ignored:
// the programs it starts take Ctrl+C themselves, and the interpreter waits for them however they
// answer it instead of ending first.
class SignalsToChild {
public:
    SignalsToChild()
    {
        struct sigaction pass {};
        pass.sa_handler = forward;
        sigemptyset(&pass.sa_mask);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (int i = 0; i < count; ++i)
            sigaction(forwarded_signals[i], forwarded_signals[i] == SIGINT ? &ignore : &pass,
                      &old_[i]);
    }
    void command_started()
    {
        struct sigaction pass {};
        pass.sa_handler = forward;
        sigemptyset(&pass.sa_mask);
        sigaction(SIGINT, &pass, nullptr);
    }
    ~SignalsToChild()
    {
        for (int i = 0; i < count; ++i) sigaction(forwarded_signals[i], &old_[i], nullptr);
    }
    SignalsToChild(const SignalsToChild&) = delete;
    SignalsToChild& operator=(const SignalsToChild&) = delete;

private:
    static constexpr int count = 4;
    struct sigaction old_[count] {};
};

sigset_t forwarded_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : forwarded_signals) sigaddset(&set, sig);
    return set;
}

void sleep_ms(int ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1'000'000L};
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {}
}

// Waits for the command; once a stop was asked for, a command that outstays the grace time, and
// whatever is left of its group when it has ended, is killed.
int wait_for(pid_t child)
{
    int status = 0;
    int waited_ms = 0;
    for (;;) {
        const pid_t got = waitpid(child, &status, stop_received ? WNOHANG : 0);
        if (got == child || (got < 0 && errno != EINTR)) break;
        if (got == 0) {
            if (waited_ms >= stop_grace_ms) kill(-child, SIGKILL);
            sleep_ms(10);
            waited_ms += 10;
        }
    }
    if (stop_received) {
        for (; kill(-child, 0) == 0 && waited_ms < stop_grace_ms; waited_ms += 10) sleep_ms(10);
        kill(-child, SIGKILL);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string game_directory_path()
{
    std::string path = ".";
    if (char* cwd = getcwd(nullptr, 0)) {
        if (std::strchr(cwd, ':') == nullptr) path = cwd;
        std::free(cwd);
    }
    const std::string installed = files::installed_folder();
    if (!installed.empty() && installed.find(':') == std::string::npos) path += ":" + installed;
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

    received = 0;
    stop_received = 0;
    // Held back until the child's group is known, so that none is lost in between.
    const sigset_t held = forwarded_set();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);
    SignalsToChild signals;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &before);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t child = 0;
    const int failed = posix_spawn(&child, interpreter, nullptr, &attr, argv,
                                   envp.empty() ? environ : envp.data());
    posix_spawnattr_destroy(&attr);
    if (failed != 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        error = std::string("cannot run the command interpreter: ") + std::strerror(failed);
        return -1;
    }
    child_group = child;
    signals.command_started();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    const int code = wait_for(child);
    child_group = 0;
    if (received == SIGINT && code == 128 + SIGINT && stop == 0) stop = SIGINT;
    return code;
}

int stop_signal()
{
    return stop;
}

}  // namespace host

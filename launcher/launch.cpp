// The launch sequence: the pause, the cleared screen, and the programs of the system started
// one after another through the command interpreter with the command lines that tie them
// together.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/timing.h"
#include "launcher.h"
#include "screen.h"
#include "tarvo/protocol.h"

extern char** environ;

namespace launcher {

namespace {

constexpr double seconds_per_day = 86400.0;
constexpr double pause_s = 0.5;
// On this host the command interpreter is the POSIX shell, run as `sh -c LINE`.
constexpr const char* interpreter = "/bin/sh";

const std::string token(protocol::launch_token);

// Clock time from `from` to `to`; a reading below the start has passed midnight.
double clock_elapsed_s(double from, double to)
{
    const double elapsed = to - from;
    return elapsed < 0.0 ? elapsed + seconds_per_day : elapsed;
}

// Ctrl+C and Ctrl+\ go to the program that runs, as with system(); run goes on afterwards.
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

void wait_for(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void pause_half_second(Launcher& l, const std::function<double()>& clock, const std::function<void()>& idle)
{
    l.starttime = clock();
    while (clock_elapsed_s(l.starttime, clock()) < pause_s) idle();
}

std::string intro_command()
{
    return "intro.exe " + token;
}

std::string mixstow_command(const Launcher& l)
{
    return "mixstow " + token + l.portopt;
}

std::string player_command(const Launcher& l)
{
    return "DMP MUSIC.S3M" + l.cardopt + l.portopt + l.irqopt + l.dmaopt + l.rateopt + " -m -x " + "\"" + "-w " +
           "ruckon" + " " + token + " " + l.portopt + "\"";
}

std::string mixback_command(const Launcher& l)
{
    return "mixback " + token + l.portopt;
}

std::string game_command()
{
    return "ruckon " + token;
}

// The directory by its full name, so that a program that changes directory still finds its
// fellows; "." when that name cannot stand in PATH.
void find_programs_in_game_directory()
{
    std::string first = ".";
    if (char* cwd = getcwd(nullptr, 0)) {
        if (std::string_view(cwd).find(':') == std::string_view::npos) first = cwd;
        std::free(cwd);
    }
    const char* path = std::getenv("PATH");
    const std::string rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    setenv("PATH", (first + ":" + rest).c_str(), 1);
}

void run_command(const std::string& line)
{
    if (line.size() > max_command_line) throw RuntimeFailure{};
    std::fflush(stdout);
    std::fflush(stderr);
    const InterruptsToChild interrupts;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::string sh = "sh", dash_c = "-c", command = line;
    char* argv[] = {sh.data(), dash_c.data(), command.data(), nullptr};
    pid_t child = 0;
    const int failed = posix_spawn(&child, interpreter, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (failed) throw RuntimeFailure{};
    wait_for(child);
}

void launch_sequence(Launcher& l)
{
    pause_half_second(l, host::time_of_day_s, host::input_poll);
    screen::clear();
    find_programs_in_game_directory();
    run_command(intro_command());
    if (l.nosound == 0) {
        run_command(mixstow_command(l));
        l.playercmd = player_command(l);
        run_command(l.playercmd);
        run_command(mixback_command(l));
    }
    if (l.nosound == 1) {
        run_command(game_command());
        wait_for_escape();
    }
}

}  // namespace launcher

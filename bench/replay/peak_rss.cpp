// Runs a command and prints its peak resident memory: `peak_rss COMMAND ARGS...` prints
// "PEAK_KB" on standard error after the command's own output, and exits with its code. With
// --cpu first, "PEAK_KB CPU_MS": the CPU time, user and system, of all its threads as well.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool cpu = argc > 1 && std::strcmp(argv[1], "--cpu") == 0;
    if (cpu) --argc, ++argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_rss [--cpu] COMMAND [ARGS...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) return 2;
    if (cpu) {
        const auto ms = [](const timeval& t) { return t.tv_sec * 1000L + t.tv_usec / 1000; };
        std::fprintf(stderr, "%ld %ld\n", usage.ru_maxrss, ms(usage.ru_utime) + ms(usage.ru_stime));
    } else {
        std::fprintf(stderr, "%ld\n", usage.ru_maxrss);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

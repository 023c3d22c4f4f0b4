// sigaction() over the console's control events: Ctrl+C is SIGINT, Ctrl+Break SIGQUIT, the
// console's window closed SIGHUP, the user logging off or the machine shutting down SIGTERM.
#pragma once
#include_next <signal.h>

#ifndef SIGHUP
#define SIGHUP 1
#endif
#ifndef SIGQUIT
#define SIGQUIT 3
#endif
#ifndef SIGPIPE
#define SIGPIPE 13
#endif
#ifndef SIGKILL
#define SIGKILL 9
#endif

#ifdef __cplusplus
extern "C" {
#endif
struct sigaction {
    void (*sa_handler)(int);
    unsigned long long sa_mask;
    int sa_flags;
};
static inline int sigemptyset(unsigned long long* set)
{
    *set = 0;
    return 0;
}
int sigaction(int sig, const struct sigaction* action, struct sigaction* old);
#ifdef __cplusplus
}
#endif

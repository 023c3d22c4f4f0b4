// poll() on standard input and files: a console or a pipe is ready when it has input waiting,
// a file always.
#pragma once
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif
#define POLLIN 0x001
#define POLLOUT 0x004
#define POLLERR 0x008
#define POLLHUP 0x010
#define POLLNVAL 0x020
struct pollfd {
    int fd;
    short events;
    short revents;
};
typedef unsigned long nfds_t;
int poll(struct pollfd* fds, nfds_t count, int timeout_ms);
int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const void* sigmask);
#ifdef __cplusplus
}
#endif

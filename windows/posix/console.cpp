// The console as a terminal: poll() on standard input, its modes as termios, and its control
// events as signals (posix_windows.h, poll.h, termios.h, signal.h of this folder).
#include <errno.h>
#include <io.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <windows.h>

namespace {

HANDLE handle_of(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Input waiting on a handle: a console's key presses (other events are taken away, since a read
// would wait for a key), a pipe's bytes or its end; anything else (a file) is always ready.
bool ready(HANDLE h)
{
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        INPUT_RECORD records[16];
        DWORD count = 0;
        while (PeekConsoleInputA(h, records, 16, &count) && count > 0) {
            for (DWORD i = 0; i < count; ++i)
                if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown &&
                    records[i].Event.KeyEvent.uChar.AsciiChar != 0)
                    return true;
            // None of them gives a byte to read: they go, and the wait goes on.
            ReadConsoleInputA(h, records, count, &count);
        }
        return false;
    }
    if (GetFileType(h) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return true;  // ended
        return available > 0;
    }
    return true;
}

// The handlers sigaction() set, by signal, and the console event each stands for.
void (*handlers[NSIG])(int);

int signal_of(DWORD event)
{
    switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGQUIT;
        case CTRL_CLOSE_EVENT:
            return SIGHUP;
        default:
            return SIGTERM;
    }
}

BOOL WINAPI on_console_event(DWORD event)
{
    const int sig = signal_of(event);
    void (*handler)(int) = handlers[sig];
    if (handler == SIG_IGN) return TRUE;
    // Without a handler the next one decides: the C runtime's for Ctrl+C, the system's end.
    if (handler == SIG_DFL || handler == nullptr) return FALSE;
    handler(sig);
    // The console is closing, or the session ending: the system ends the process when this
    // returns, so it waits here while the program ends by itself.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(5000);
    return TRUE;
}

}  // namespace

extern "C" {

int poll(struct pollfd* fds, nfds_t count, int timeout_ms)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        int found = 0;
        for (nfds_t i = 0; i < count; ++i) {
            fds[i].revents = 0;
            HANDLE h = handle_of(fds[i].fd);
            if (h == INVALID_HANDLE_VALUE) {
                fds[i].revents = POLLNVAL;
            } else {
                if ((fds[i].events & POLLIN) && ready(h)) fds[i].revents |= POLLIN;
                if (fds[i].events & POLLOUT) fds[i].revents |= POLLOUT;
            }
            if (fds[i].revents) ++found;
        }
        if (found > 0) return found;
        const ULONGLONG waited = GetTickCount64() - start;
        if (timeout_ms >= 0 && waited >= static_cast<ULONGLONG>(timeout_ms)) return 0;
        // A console wakes the wait when an event arrives; a pipe is looked at every millisecond.
        const DWORD left = timeout_ms < 0 ? 10 : static_cast<DWORD>(timeout_ms - waited);
        DWORD mode = 0;
        if (count == 1 && GetConsoleMode(handle_of(fds[0].fd), &mode))
            WaitForSingleObject(handle_of(fds[0].fd), left < 10 ? left : 10);
        else
            Sleep(1);
    }
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const void*)
{
    const int ms =
        timeout ? static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_nsec / 1000000) : -1;
    return poll(fds, count, ms);
}

int tcgetattr(int fd, struct termios* t)
{
    DWORD mode = 0;
    if (!GetConsoleMode(handle_of(fd), &mode)) {
        errno = ENOTTY;
        return -1;
    }
    *t = {};
    t->console_mode = mode;
    if (mode & ENABLE_LINE_INPUT) t->c_lflag |= ICANON;
    if (mode & ENABLE_ECHO_INPUT) t->c_lflag |= ECHO;
    if (mode & ENABLE_PROCESSED_INPUT) t->c_lflag |= ISIG;
    t->c_iflag = ICRNL | IXON;
    t->c_cc[VMIN] = 1;
    return 0;
}

int tcsetattr(int fd, int, const struct termios* t)
{
    DWORD mode = t->console_mode &
                 ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                     ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    if (t->c_lflag & ICANON) mode |= ENABLE_LINE_INPUT;
    // The console echoes only with line input.
    if ((t->c_lflag & ECHO) && (t->c_lflag & ICANON)) mode |= ENABLE_ECHO_INPUT;
    if (t->c_lflag & ISIG) mode |= ENABLE_PROCESSED_INPUT;
    // Keys as a terminal sends them (arrows as escape sequences) once the line input is off.
    if (!(t->c_lflag & ICANON)) mode |= ENABLE_VIRTUAL_TERMINAL_INPUT;
    if (SetConsoleMode(handle_of(fd), mode)) return 0;
    // A console without virtual terminal input still gives the keys' characters.
    if (SetConsoleMode(handle_of(fd), mode & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_INPUT)))
        return 0;
    errno = ENOTTY;
    return -1;
}

int tcflush(int fd, int)
{
    return FlushConsoleInputBuffer(handle_of(fd)) ? 0 : -1;
}

int sigaction(int sig, const struct sigaction* action, struct sigaction* old)
{
    if (sig <= 0 || sig >= NSIG) {
        errno = EINVAL;
        return -1;
    }
    static bool installed = false;
    if (!installed) installed = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    if (old) {
        *old = {};
        old->sa_handler = handlers[sig] ? handlers[sig] : SIG_DFL;
    }
    if (action) handlers[sig] = action->sa_handler;
    return 0;
}

}  // extern "C"

// Counts how often a window's picture is updated, as the X server sees it: each time the window
// gets damaged after the last count (DAMAGE extension, "non-empty" reports), over a number of
// seconds. Any client can be measured this way, whatever it draws with.
// Usage: damage_count WINDOW_ID SECONDS; prints "UPDATES SECONDS".
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <sys/select.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

double seconds_now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: damage_count WINDOW_ID SECONDS\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const double run_s = std::atof(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "damage_count: no display\n");
        return 1;
    }
    int event_base = 0, error_base = 0;
    if (!XDamageQueryExtension(display, &event_base, &error_base)) {
        std::fprintf(stderr, "damage_count: the X server has no DAMAGE extension\n");
        return 1;
    }
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    long updates = 0;
    const double t0 = seconds_now();
    double now = t0;
    while (now - t0 < run_s) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == event_base + XDamageNotify) {
                ++updates;
                XDamageSubtract(display, damage, None, None);
            }
        }
        XFlush(display);
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        timeval wait{0, 20'000};
        select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &wait);
        now = seconds_now();
    }
    std::printf("%ld %.3f\n", updates, now - t0);
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    return 0;
}

// Prints the colour of one dot of an X window as rrggbb. One request, no grab of the server and
// no wait for the window: a window that is gone, unmapped or smaller fails at once.
// Usage: xdot WINDOW_ID X Y
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool x_error = false;

int note_error(Display*, XErrorEvent*)
{
    x_error = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: xdot WINDOW_ID X Y\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xdot: no display\n");
        return 1;
    }
    XSetErrorHandler(note_error);
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    XSync(display, False);
    if (!image || x_error) {
        std::fprintf(stderr, "xdot: no picture of window %s at %d,%d\n", argv[1], x, y);
        XCloseDisplay(display);
        return 1;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    std::printf("%02lx%02lx%02lx\n", (pixel & image->red_mask) >> 16 & 0xFF,
                (pixel & image->green_mask) >> 8 & 0xFF, pixel & image->blue_mask & 0xFF);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

// MIT-SHM presents on a connection of the window's own (see x11_shm.h).
#include "x11_shm.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host {

struct X11ShmWindow::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int completion_type = 0;  // the ShmCompletion event's type on this server
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool in_flight = false;  // a put whose completion has not come yet

    ~State()
    {
        drop_image();
        if (gc) XFreeGC(display, gc);
        if (display) XCloseDisplay(display);
    }

    // Events other than the completion are none of ours: this connection selects nothing. A
    // server that has not answered in a quarter of a second (a put it refused) is not waited
    // for any longer.
    void wait_for_completion()
    {
        while (in_flight) {
            while (in_flight && XPending(display) > 0) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == completion_type) in_flight = false;
            }
            if (!in_flight) return;
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            if (poll(&connection, 1, 250) <= 0) in_flight = false;
        }
    }

    void drop_image()
    {
        if (!image) return;
        wait_for_completion();
        XShmDetach(display, &segment);
        XSync(display, False);
        XDestroyImage(image);
        shmdt(segment.shmaddr);
        image = nullptr;
    }

    bool make_image(int w, int h);
};

namespace {

// Set by the error handler below while an attach is tried.
bool attach_failed = false;

int note_attach_error(Display*, XErrorEvent*)
{
    attach_failed = true;
    return 0;
}

// Only a server on this machine can share memory with us.
bool local_display(const char* name)
{
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

}  // namespace

namespace {

void put_one(X11ShmWindow::State& s, const SDL_Rect& r, bool completion)
{
    const int x = std::max(0, r.x), y = std::max(0, r.y);
    const int w = std::min(r.x + r.w, s.image->width) - x;
    const int h = std::min(r.y + r.h, s.image->height) - y;
    XShmPutImage(s.display, s.window, s.gc, s.image, x, y, x, y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h), completion ? True : False);
}

}  // namespace

bool X11ShmWindow::State::make_image(int w, int h)
{
    drop_image();
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                            &segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image) return false;
    const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(image->height);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    // Marked for removal at once: it goes when the last of us and the server lets go of it,
    // whatever way the program ends.
    if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(segment.shmid, IPC_RMID, nullptr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    std::memset(segment.shmaddr, 0, bytes);
    attach_failed = false;
    XSync(display, False);
    int (*before)(Display*, XErrorEvent*) = XSetErrorHandler(note_attach_error);
    const bool attached = XShmAttach(display, &segment);
    XSync(display, False);
    XSetErrorHandler(before);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached || attach_failed) {
        shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    return true;
}

std::unique_ptr<X11ShmWindow> X11ShmWindow::attach(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    const char* name = DisplayString(info.info.x11.display);
    if (!local_display(name)) return nullptr;
    auto s = std::make_unique<State>();
    s->display = XOpenDisplay(name);
    if (!s->display || !XShmQueryExtension(s->display)) return nullptr;
    s->window = info.info.x11.window;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(s->display, s->window, &attributes)) return nullptr;
    s->visual = attributes.visual;
    s->depth = attributes.depth;
    if (s->visual->red_mask != 0xFF0000 || s->visual->green_mask != 0xFF00 ||
        s->visual->blue_mask != 0xFF || (s->depth != 24 && s->depth != 32))
        return nullptr;
    s->completion_type = XShmGetEventBase(s->display) + ShmCompletion;
    s->gc = XCreateGC(s->display, s->window, 0, nullptr);
    if (!s->gc) return nullptr;
    // One image of the window's size now, to find out that attaching works at all.
    if (!s->make_image(attributes.width > 0 ? attributes.width : 1,
                       attributes.height > 0 ? attributes.height : 1) ||
        s->image->bits_per_pixel != 32)
        return nullptr;
    return std::unique_ptr<X11ShmWindow>(new X11ShmWindow(std::move(s)));
}

X11ShmWindow::X11ShmWindow(std::unique_ptr<State> s) : s_(std::move(s)) {}

X11ShmWindow::~X11ShmWindow() = default;

std::uint8_t* X11ShmWindow::pixels(int w, int h, int& pitch, bool& fresh)
{
    State& s = *s_;
    fresh = false;
    if (!s.image || s.image->width != w || s.image->height != h) {
        if (!s.make_image(w, h)) return nullptr;
        fresh = true;
    }
    s.wait_for_completion();
    pitch = s.image->bytes_per_line;
    return reinterpret_cast<std::uint8_t*>(s.image->data);
}

void X11ShmWindow::put(const SDL_Rect* rects, int count)
{
    State& s = *s_;
    if (!s.image) return;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        const int x = std::max(0, r.x), y = std::max(0, r.y);
        const int w = std::min(r.x + r.w, s.image->width) - x;
        const int h = std::min(r.y + r.h, s.image->height) - y;
        if (w <= 0 || h <= 0) continue;
        if (last >= 0) put_one(s, rects[last], false);
        last = i;
    }
    if (last < 0) return;
    // Only the last put asks for its completion: the server takes them in order.
    put_one(s, rects[last], true);
    s.in_flight = true;
    XFlush(s.display);
}

}  // namespace host

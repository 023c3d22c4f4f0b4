// MIT-SHM presents on a connection of the window's own (see x11_shm.h), spoken through xcb:
// a present is its put requests and one write, and taking the last one's completion one read.
#include "x11_shm.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// Only a server on this machine can share memory with us.
bool local_display(const char* name)
{
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

// Waits for the server to have taken every request sent so far.
void sync(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

struct X11ShmWindow::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    std::uint8_t depth = 0;
    std::uint8_t completion_type = 0;  // the ShmCompletion event's type on this server
    // The image: a shared segment the server has attached, `width` x `height` pixels of four
    // bytes.
    xcb_shm_seg_t segment = 0;
    std::uint8_t* data = nullptr;
    int width = 0, height = 0;
    bool in_flight = false;  // a put whose completion has not come yet

    ~State()
    {
        if (!connection) return;
        drop_image();
        if (gc) xcb_free_gc(connection, gc);
        xcb_disconnect(connection);
    }

    // Events other than the completion are none of ours: this connection selects nothing (an
    // error of a put comes as one). The completion is taken as it comes, with nothing read
    // after it. A server that has not answered in a quarter of a second (a put it refused) is
    // not waited for any longer.
    void wait_for_completion()
    {
        while (in_flight) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(connection)) {
                const bool completed = (e->response_type & 0x7F) == completion_type;
                std::free(e);
                if (completed) {
                    in_flight = false;
                    return;
                }
            }
            pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
            if (xcb_connection_has_error(connection) || poll(&readable, 1, 250) <= 0)
                in_flight = false;
        }
    }

    void drop_image()
    {
        if (!data) return;
        wait_for_completion();
        xcb_shm_detach(connection, segment);
        sync(connection);
        shmdt(data);
        data = nullptr;
        width = height = 0;
    }

    bool make_image(int w, int h);
    bool describe_window();
};

// The window's depth, and whether its visual is XRGB with 8 bits each, in 32-bit pixels in the
// byte order we write them.
bool X11ShmWindow::State::describe_window()
{
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    bool xrgb = false;
    if (attributes && geometry) {
        depth = geometry->depth;
        const xcb_setup_t* setup = xcb_get_setup(connection);
        for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
            for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
                if (d.data->depth != depth) continue;
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                    if (v.data->visual_id == attributes->visual)
                        xrgb = v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                               v.data->blue_mask == 0xFF;
            }
        bool four_bytes = false;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == depth) four_bytes = f.data->bits_per_pixel == 32;
        xrgb = xrgb && four_bytes && (depth == 24 || depth == 32) &&
               setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    }
    std::free(attributes);
    std::free(geometry);
    return xrgb;
}

bool X11ShmWindow::State::make_image(int w, int h)
{
    drop_image();
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* at = shmat(id, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    std::memset(at, 0, bytes);
    segment = xcb_generate_id(connection);
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, id, 0));
    // Marked for removal at once: it goes when the last of us and the server lets go of it,
    // whatever way the program ends.
    shmctl(id, IPC_RMID, nullptr);
    if (error || xcb_connection_has_error(connection)) {
        std::free(error);
        shmdt(at);
        return false;
    }
    data = static_cast<std::uint8_t*>(at);
    width = w;
    height = h;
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
    s->connection = xcb_connect(name, nullptr);
    if (xcb_connection_has_error(s->connection)) {
        xcb_disconnect(s->connection);
        s->connection = nullptr;
        return nullptr;
    }
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(s->connection, xcb_shm_query_version(s->connection), nullptr);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(s->connection, &xcb_shm_id);
    const bool has_shm = version && shm && shm->present;
    std::free(version);
    if (!has_shm) return nullptr;
    s->completion_type = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
    s->window = static_cast<xcb_window_t>(info.info.x11.window);
    if (!s->describe_window()) return nullptr;
    s->gc = xcb_generate_id(s->connection);
    xcb_create_gc(s->connection, s->gc, s->window, 0, nullptr);
    // One image of the window's size now, to find out that attaching works at all.
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (!s->make_image(std::max(w, 1), std::max(h, 1))) return nullptr;
    return std::unique_ptr<X11ShmWindow>(new X11ShmWindow(std::move(s)));
}

X11ShmWindow::X11ShmWindow(std::unique_ptr<State> s) : s_(std::move(s)) {}

X11ShmWindow::~X11ShmWindow() = default;

std::uint8_t* X11ShmWindow::pixels(int w, int h, int& pitch, bool& fresh)
{
    State& s = *s_;
    fresh = false;
    if (!s.data || s.width != w || s.height != h) {
        if (!s.make_image(w, h)) return nullptr;
        fresh = true;
    }
    s.wait_for_completion();
    pitch = s.width * 4;
    return s.data;
}

void X11ShmWindow::put(const SDL_Rect* rects, int count)
{
    State& s = *s_;
    if (!s.data) return;
    int last = -1;
    const auto send = [&s](int x, int y, int w, int h, bool completion) {
        xcb_shm_put_image(s.connection, s.window, s.gc, static_cast<std::uint16_t>(s.width),
                          static_cast<std::uint16_t>(s.height), static_cast<std::uint16_t>(x),
                          static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(w),
                          static_cast<std::uint16_t>(h), static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), s.depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          completion ? 1 : 0, s.segment, 0);
    };
    int x = 0, y = 0, w = 0, h = 0;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        const int rx = std::max(0, r.x), ry = std::max(0, r.y);
        const int rw = std::min(r.x + r.w, s.width) - rx;
        const int rh = std::min(r.y + r.h, s.height) - ry;
        if (rw <= 0 || rh <= 0) continue;
        if (last >= 0) send(x, y, w, h, false);
        last = i;
        x = rx;
        y = ry;
        w = rw;
        h = rh;
    }
    if (last < 0) return;
    // Only the last put asks for its completion: the server takes them in order.
    send(x, y, w, h, true);
    s.in_flight = true;
    xcb_flush(s.connection);
}

}  // namespace host

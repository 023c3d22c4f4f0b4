// What any X11 program showing 70 frames a second pays, and nothing else: it wakes at each
// retrace of the game's clock, puts one rectangle of a shared image into its 960x720 window (the
// size of the menu's pulsing line: 215x24 pixels), flushes, and takes the last put's completion
// before drawing again. `wake` only wakes. game_cpu.sh measures it beside the game (FLOOR=1).
// Usage: present_floor put|wake
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long frame_ns = 14'268'123;  // 800 x 449 dots at 25.175 MHz
constexpr int width = 960, height = 720;

void next_frame(timespec& at)
{
    at.tv_nsec += frame_ns;
    if (at.tv_nsec >= 1'000'000'000) {
        at.tv_nsec -= 1'000'000'000;
        ++at.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {}
}

}  // namespace

int main(int argc, char** argv)
{
    const bool put = argc > 1 && std::strcmp(argv[1], "put") == 0;
    if (argc != 2 || (!put && std::strcmp(argv[1], "wake") != 0)) {
        std::fprintf(stderr, "usage: present_floor put|wake\n");
        return 2;
    }
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    if (!put)
        for (;;) next_frame(at);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "present_floor: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    const int id = shmget(IPC_PRIVATE, std::size_t(width) * height * 4, IPC_CREAT | 0600);
    auto* pixels = static_cast<std::uint32_t*>(shmat(id, nullptr, 0));
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, 0));
    shmctl(id, IPC_RMID, nullptr);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (error || pixels == reinterpret_cast<void*>(-1) || !shm || !shm->present) {
        std::fprintf(stderr, "present_floor: no shared memory with the X server\n");
        return 1;
    }
    const int completion = shm->first_event + XCB_SHM_COMPLETION;
    bool in_flight = false;
    for (std::uint32_t colour = 0;; colour += 0x010203) {
        next_frame(at);
        while (in_flight)
            if (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
                in_flight = (e->response_type & 0x7F) != completion;
                std::free(e);
            } else
                return 1;
        for (int y = 14; y < 38; ++y)
            for (int x = 360; x < 575; ++x) pixels[y * width + x] = colour;
        xcb_shm_put_image(c, window, gc, width, height, 360, 14, 215, 24, 360, 14,
                          screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, segment, 0);
        in_flight = true;
        xcb_flush(c);
    }
}

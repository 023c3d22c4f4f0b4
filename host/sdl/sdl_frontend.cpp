// The SDL2 front end: a window while the program is in mode 19, and for the text screen when it
// is shown there (RUCKON_TEXT), the keyboard and mouse, and real time. The picture (presenter.h)
// is shown letterboxed in the look the player chose (host/look.h): by default at 4:3, at the
// largest integer scale that fits.
//
// Two ways to show the picture: the software path scales the rows that changed since the last
// present into the window's own surface (shared memory with the X server) and sends only
// those; the GPU path hands the whole picture to SDL's renderer. The renderer is used only
// where it runs on real hardware: a software rasteriser costs far more than the software path.
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif
#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "display_probe.h"
#include "gamepad.h"
#include "host/cp437.h"
#include "host/dac.h"
#include "host/frontend.h"
#include "host/host.h"
#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/onscreen_keyboard.h"
#include "host/presenter.h"
#include "host/settings.h"
#include "host/terminal.h"
#include "host/timing.h"
#include "host/video.h"
#include "keymap.h"
#include "late_sign.h"
#include "x11_shm.h"

namespace host {

namespace {

constexpr const char* window_title = "Ruckon '97";
constexpr int logical_width = frame_width;
constexpr int logical_height = frame_height;
constexpr int initial_scale = 3;
// How long one sleep lasts at most, so that input keeps flowing during long waits.
constexpr std::int64_t max_sleep_ns = 4'000'000;
constexpr std::int64_t idle_poll_sleep_ns = 1'000'000;
constexpr auto frame_ns = static_cast<std::int64_t>(1e9 / retrace_rate_hz);

enum class RenderPath { software, gpu };

const char* path_name(RenderPath p)
{
    return p == RenderPath::software ? "software" : "gpu";
}

// A render node that this user may open: a GPU the renderer could run on.
bool gpu_device_present()
{
    DIR* dir = opendir("/dev/dri");
    if (!dir) return false;
    bool found = false;
    while (const dirent* e = readdir(dir)) {
        if (std::strncmp(e->d_name, "renderD", 7) != 0) continue;
        const std::string path = std::string("/dev/dri/") + e->d_name;
        if (access(path.c_str(), R_OK | W_OK) == 0) found = true;
    }
    closedir(dir);
    return found;
}

// What SDL's renderer draws with: its name, and for OpenGL the GL_RENDERER string.
std::string renderer_description(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return "unknown";
    std::string text = info.name ? info.name : "unknown";
    if (std::strncmp(text.c_str(), "opengl", 6) == 0) {
        using GetString = const unsigned char* (*)(unsigned);
        auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        constexpr unsigned gl_renderer = 0x1F01;
        const unsigned char* gl = get_string ? get_string(gl_renderer) : nullptr;
        if (gl) text += std::string(" on ") + reinterpret_cast<const char*>(gl);
    }
    return text;
}

bool is_software_rasteriser(SDL_Renderer* renderer, const std::string& description)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if (std::strcmp(info.name, "software") == 0 || !(info.flags & SDL_RENDERER_ACCELERATED))
        return true;
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (description.find(word) != std::string::npos) return true;
    return false;
}

// The window's size as the display server has it. Without a window manager, SDL takes a window
// switched to full screen for the size of the screen while the server keeps it as it was.
// The file descriptor of the X display's connection, or -1 for another kind of display.
int x_connection(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

// The X display's connection (a Display*), or null for another kind of display.
void* x_display(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.display;
#else
    (void)window;
#endif
    return nullptr;
}

void real_window_size(SDL_Window* window, int& w, int& h)
{
    SDL_GetWindowSizeInPixels(window, &w, &h);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
            w = attributes.width;
            h = attributes.height;
        }
    }
#endif
}

void sleep_until_monotonic(const timespec& deadline)
{
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {}
}

class SdlFrontend final : public Frontend {
public:
    SdlFrontend()
    {
        clock_gettime(CLOCK_MONOTONIC, &start_);
        display_ = display_reachable();
        const settings::Text text = settings::values().text;
        text_in_window_ = text == settings::Text::window ||
                          (text == settings::Text::automatic && !terminal::is_tty() && display_);
        presenter_.set_colour_map(map_colour, this);
        presenter_.set_look(settings::values().look);
        presenter_.set_overlay(&overlays_);
        gamepads_.set_keyboard(&keyboard_);
    }

    std::int64_t now_ns() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return (now.tv_sec - start_.tv_sec) * 1'000'000'000LL + (now.tv_nsec - start_.tv_nsec);
    }

    // With an X display the wait is on its connection, so that input wakes it at once and
    // nothing else does: the display's events are taken when the connection has some (or its
    // library read some ahead), not as the wait starts nor when the time is up, and a wait that
    // ends with the connection quiet counts as events taken. Otherwise in short sleeps with the
    // events taken between them.
    void sleep_until_ns(std::int64_t t_ns) override
    {
        if (x_connection_ >= 0)
            take_queued_events();
        else
            handle_events();
        for (;;) {
            const std::int64_t now = now_ns();
            if (now >= t_ns) return;
            if (x_connection_ >= 0) {
                if (display_has_queued()) {
                    handle_events(true);
                    continue;
                }
                pollfd connection{x_connection_, POLLIN, 0};
                const std::int64_t left = t_ns - now;
                const timespec timeout{static_cast<time_t>(left / 1'000'000'000),
                                       static_cast<long>(left % 1'000'000'000)};
                if (ppoll(&connection, 1, &timeout, nullptr) > 0)
                    handle_events(true);
                else
                    events_taken_ns_ = now_ns();
            } else {
                sleep_until_monotonic(to_timespec(std::min(t_ns, now + max_sleep_ns)));
                handle_events();
            }
        }
    }

    // A program that polls between its frames (the mouse, a key) takes the events once a
    // frame: the waits take them as they arrive. One that polls on and on waits for input and
    // takes them at every poll.
    void pump(bool idle) override
    {
        if (idle || now_ns() - events_taken_ns_ >= frame_ns) handle_events();
        if (idle) sleep_until_monotonic(to_timespec(now_ns() + idle_poll_sleep_ns));
    }

    // Only what changed is drawn: a still screen costs next to nothing. The text screen opens
    // the window once something is written on it; it stays, cleared or not, for the programs the
    // launch runs next, as a PC has one screen.
    void present() override
    {
        if (text_in_window_ && video().mode != 19 && !window_ && video().text_written)
            open_window();
        if (!window_) return;
        // One window for the launch, named after the program that shows in it.
        if (named_for_ != program_name()) name_window();
        if (!presenter_.collect()) return;
        show(false);
    }

    // The window stays from mode 19 to the text screen when the text is shown there.
    void mode_changed(std::uint8_t mode) override
    {
        answered_ = false;
        if (mode == 19)
            open_window();
        else if (!text_in_window_)
            close_window();
    }

    bool has_pointer_display() override { return display_; }
    bool shows_text() override { return text_in_window_; }
    void other_late(bool late) override { late_sign_.show(late); }

    double time_of_day_s() override
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        localtime_r(&now.tv_sec, &local);
        return (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec +
               static_cast<double>(now.tv_nsec) / 1e9;
    }

    void shutdown() override
    {
        if (page_left_unread()) {
            if (!window_) open_window();
            linger();
        }
        close_window();
        gamepads_.stop();
        if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        video_ready_ = false;
        x_connection_ = -1;
        x_display_ = nullptr;
    }

private:
    timespec to_timespec(std::int64_t t_ns) const
    {
        timespec t = start_;
        const std::int64_t ns = t.tv_nsec + t_ns;
        t.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
        t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        return t;
    }

    // SDL's video starts with the first window, so that programs without one never touch it.
    void start_video()
    {
        if (video_ready_) return;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // The window surface stays in the X server's shared memory instead of going through
        // a renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Relative motion from warping the host pointer, which every X server and remote
        // desktop delivers, rather than from raw device events.
        SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            warn(std::string("cannot open the window: ") + SDL_GetError());
            exit_program(1);
        }
        video_ready_ = true;
    }

    void open_window()
    {
        if (window_) return;
        if (!display_) {
            warn("no display to open a window on; set RUCKON_HOST=headless to run without one");
            exit_program(1);
        }
        start_video();
        create_window(logical_width * initial_scale, logical_height * initial_scale, 0);
        const settings::Values& chosen = settings::values();
        std::string why;
        const RenderPath path = choose_path(chosen.render, why);
        if (chosen.verbose)
            warn(std::string("showing the picture on the ") + path_name(path) + " path: " + why);
        if (!path_ready_ && !start_path(path)) fall_back(path, SDL_GetError());
        SDL_SetWindowMinimumSize(window_, logical_width, logical_height);
        SDL_ShowCursor(SDL_DISABLE);
        SDL_StartTextInput();
        gamepads_.start();
        presenter_.forget();
        real_window_size(window_, real_w_, real_h_);
        presenter_.collect();
        show(true);
    }

    void create_window(int w, int h, Uint32 extra_flags)
    {
        window_ =
            SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extra_flags);
        if (!window_) {
            warn(std::string("cannot open the window: ") + SDL_GetError());
            exit_program(1);
        }
        x_connection_ = x_connection(window_);
        x_display_ = x_display(window_);
        name_window();
    }

    // The title is the game's for every program; the window's instance name (WM_CLASS) is the
    // program's, so that a window manager's rules and a test's search still tell them apart,
    // and its class the installed command's, which the desktop entry is named after.
    void name_window()
    {
        named_for_ = program_name();
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
        std::string instance = named_for_, window_class = "ruckon97";
        XClassHint hint{instance.data(), window_class.data()};
        XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
        XFlush(info.info.x11.display);
#endif
    }

    // The launch ends on a text page in the window that the player has not answered: it stays, as
    // it stays on a PC's screen, until a key is typed or the window is closed. A page is answered
    // by a key typed while it showed as it is now (run's wait for Esc); one written but never
    // shown opens the window for itself. Without a window or a display no page is left.
    bool page_left_unread() const
    {
        if (!text_in_window_ || closed_by_player_ || video().mode == 19) return false;
        if (!window_) return video().text_written;
        return page_holds_text() && !(answered_ && same_page(answered_page_, video().text));
    }

    static bool same_page(const std::array<TextCell, text_columns * text_rows>& a,
                          const std::array<TextCell, text_columns * text_rows>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), [](const TextCell& x, const TextCell& y) {
            return x.chr == y.chr && x.attr == y.attr;
        });
    }

    // The page shows something: a character, or a background that is not black.
    static bool page_holds_text()
    {
        for (const TextCell& cell : video().text)
            if ((cell.chr != ' ' && cell.chr != 0) || (cell.attr & 0x70) != 0) return true;
        return false;
    }

    // What the text screen held when the player last typed a key on it.
    void note_key_on_page()
    {
        if (video().mode == 19) return;
        answered_ = true;
        answered_page_ = video().text;
    }

    // The last page left in the window until a key is typed (or a pad's button pressed) or the
    // window is closed.
    void linger()
    {
        if (presenter_.collect()) show(false);
        for (SDL_Event e; SDL_WaitEvent(&e);) {
            if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN || e.type == SDL_CONTROLLERBUTTONDOWN)
                return;
            if (e.type != SDL_WINDOWEVENT) continue;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                real_window_size(window_, real_w_, real_h_);
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_EXPOSED)
                redraw();
        }
    }

    // A window that had one path's resources is made anew for the other, of the same size.
    void recreate_window()
    {
        int w = logical_width * initial_scale, h = logical_height * initial_scale;
        SDL_GetWindowSize(window_, &w, &h);
        const Uint32 full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        stop_path();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        create_window(w, h, full);
        SDL_SetWindowMinimumSize(window_, logical_width, logical_height);
        real_window_size(window_, real_w_, real_h_);
        holds_pointer_ = false;
    }

    // Auto: the software path unless a renderer runs on a GPU. A renderer tried and found to be
    // a software rasteriser is given up; a renderer kept stays started (path_ready_).
    RenderPath choose_path(settings::Render render, std::string& why)
    {
        switch (render) {
            case settings::Render::software:
                why = "RUCKON_RENDER=software";
                return RenderPath::software;
            case settings::Render::gpu:
                why = "RUCKON_RENDER=gpu";
                return RenderPath::gpu;
            case settings::Render::automatic:
                break;
        }
        if (!gpu_device_present()) {
            why = "no GPU render device in /dev/dri";
            return RenderPath::software;
        }
        if (!start_gpu()) {
            why = std::string("no renderer (") + SDL_GetError() + ")";
            recreate_window();
            return RenderPath::software;
        }
        const std::string description = renderer_description(renderer_);
        if (is_software_rasteriser(renderer_, description)) {
            why = "the renderer is " + description + ", a software rasteriser";
            recreate_window();
            return RenderPath::software;
        }
        why = "the renderer is " + description;
        return RenderPath::gpu;
    }

    bool start_path(RenderPath path)
    {
        path_ = path;
        // The colours are mapped for the path in use.
        presenter_.forget();
        path_ready_ = path == RenderPath::software ? start_software() : start_gpu();
        return path_ready_;
    }

    // The other path, once, with one line on standard error; then no window is possible.
    void fall_back(RenderPath failed, const std::string& error)
    {
        const RenderPath other =
            failed == RenderPath::software ? RenderPath::gpu : RenderPath::software;
        if (fell_back_) {
            warn(std::string("cannot show the picture on the ") + path_name(failed) +
                 " path either (" + error + ")");
            exit_program(1);
        }
        fell_back_ = true;
        warn(std::string("cannot show the picture on the ") + path_name(failed) + " path (" +
             error + "); using the " + path_name(other) + " path");
        recreate_window();
        if (!start_path(other)) fall_back(other, SDL_GetError());
    }

    bool start_gpu()
    {
        path_ = RenderPath::gpu;
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        // A GL renderer can make the X window anew, without the names given to the old one.
        name_window();
        if (!renderer_ || !make_texture()) {
            stop_path();
            return false;
        }
        path_ready_ = true;
        return true;
    }

    // A texture of the picture's size: 320x200, or 720x400 for the text screen.
    bool make_texture()
    {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_w_ = presenter_.width();
        texture_h_ = presenter_.height();
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, texture_w_, texture_h_);
        frame_.assign(std::size_t(texture_w_) * std::size_t(texture_h_), 0xFF000000u);
        return texture_ != nullptr;
    }

    bool start_software()
    {
        path_ = RenderPath::software;
        surface_ = nullptr;
        laid_out_w_ = laid_out_h_ = -1;
        // On a local X server, the window's own shared image, sent without a round trip.
        shm_ = X11ShmWindow::attach(window_);
        if (shm_) {
            path_ready_ = true;
            return true;
        }
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) return false;
        if (s->format->BytesPerPixel != 4) {
            SDL_SetError("the window's surface has %d bytes a pixel", s->format->BytesPerPixel);
            return false;
        }
        path_ready_ = true;
        return true;
    }

    void stop_path()
    {
        shm_.reset();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        texture_ = nullptr;
        renderer_ = nullptr;
        surface_ = nullptr;
        path_ready_ = false;
    }

    void close_window()
    {
        if (!window_) return;
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_StopTextInput();
        stop_path();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        holds_pointer_ = false;
        has_focus_ = false;
        // Let the window manager take the window away before the terminal is written.
        SDL_PumpEvents();
    }

    // Draws the changed rows (everything with `all`) on the path in use.
    void show(bool all)
    {
        if (path_ == RenderPath::software)
            show_software(all);
        else
            show_gpu();
    }

    void show_gpu()
    {
        const bool sized =
            (texture_w_ == presenter_.width() && texture_h_ == presenter_.height()) ||
            make_texture();
        for (int y = 0; sized && y < texture_h_; ++y)
            presenter_.compose(y, frame_.data() + std::size_t(y) * std::size_t(texture_w_));
        if (!sized || SDL_UpdateTexture(texture_, nullptr, frame_.data(), texture_w_ * 4) != 0 ||
            !draw_gpu()) {
            fall_back(RenderPath::gpu, SDL_GetError());
            show(true);
        }
    }

    // Drawn into the part of the output that the window really has: GL counts the viewport
    // from the bottom of the size that SDL takes the window for.
    bool draw_gpu()
    {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const int real_w = std::min(w, real_w_), real_h = std::min(h, real_h_);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        const bool from_bottom = info.name && std::strncmp(info.name, "opengl", 6) == 0;
        const SDL_Rect view{0, from_bottom ? h - real_h : 0, real_w, real_h};
        if (real_w != w || real_h != h) SDL_RenderSetViewport(renderer_, &view);
        const PictureRect p = shown_rect(real_w, real_h);
        const SDL_Rect r{p.x, p.y, p.w, p.h};
        if (SDL_RenderCopy(renderer_, texture_, nullptr, &r) != 0) return false;
        if (presenter_.look().filter == Filter::scanlines) dim_gpu_lines(p);
        SDL_RenderPresent(renderer_);
        return true;
    }

    // The picture's place in an output of w x h, in the look chosen.
    PictureRect shown_rect(int w, int h) const
    {
        return picture_rect(w, h, presenter_.width(), presenter_.height(), presenter_.look());
    }

    // The scan-line filter on the renderer: the lines of each row that the software path dims,
    // under black at half opacity.
    void dim_gpu_lines(const PictureRect& p)
    {
        const int h = presenter_.height();
        dim_rects_.clear();
        for (int y = 0; y < h; ++y) {
            const int top = p.y + int(std::int64_t(y) * p.h / h);
            const int lines = p.y + int(std::int64_t(y + 1) * p.h / h) - top;
            const int dim = dimmed_lines(lines);
            if (dim > 0) dim_rects_.push_back(SDL_Rect{p.x, top + lines - dim, p.w, dim});
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 128);
        SDL_RenderFillRects(renderer_, dim_rects_.data(), static_cast<int>(dim_rects_.size()));
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    }

    // The surface is asked for on every present: after a resize SDL hands out a new one of the
    // window's real size, and the picture is laid out for it again.
    void show_software(bool all)
    {
        if (shm_) {
            show_shared(all);
            return;
        }
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s || s->format->BytesPerPixel != 4) {
            fall_back(RenderPath::software,
                      s ? "the window's surface changed its format" : SDL_GetError());
            show(true);
            return;
        }
        if (s != surface_ || s->w != surface_w_ || s->h != surface_h_ || real_w_ != laid_out_w_ ||
            real_h_ != laid_out_h_ || colour_format_ != s->format->format) {
            surface_ = s;
            surface_w_ = s->w;
            surface_h_ = s->h;
            laid_out_w_ = real_w_;
            laid_out_h_ = real_h_;
            set_format(s->format);
            presenter_.lay_out(std::min(s->w, real_w_), std::min(s->h, real_h_));
            all = true;
        }
        // The picture moves when its shape does (square pixels on the text screen).
        if (presenter_.rect() != drawn_rect_) all = true;
        drawn_rect_ = presenter_.rect();
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        if (all) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        presenter_.draw(static_cast<std::uint8_t*>(s->pixels), s->pitch, all, spans_);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        rects_.clear();
        for (const Presenter::LineSpan& span : spans_)
            rects_.push_back(SDL_Rect{span.x, span.first, span.w, span.count});
        const int sent = all ? SDL_UpdateWindowSurface(window_)
                             : SDL_UpdateWindowSurfaceRects(window_, rects_.data(),
                                                            static_cast<int>(rects_.size()));
        if (sent != 0) {
            fall_back(RenderPath::software, SDL_GetError());
            show(true);
        }
    }

    // The same into the window's shared image (x11_shm.h): XRGB, the window's real size; without
    // an image, SDL's surface from then on.
    void show_shared(bool all)
    {
        int pitch = 0;
        bool fresh = false;
        std::uint8_t* pixels = shm_->pixels(real_w_, real_h_, pitch, fresh);
        if (!pixels) {
            shm_.reset();
            show_software(true);
            return;
        }
        if (fresh || real_w_ != laid_out_w_ || real_h_ != laid_out_h_ || surface_) {
            surface_ = nullptr;
            laid_out_w_ = real_w_;
            laid_out_h_ = real_h_;
            colour_format_ = SDL_PIXELFORMAT_RGB888;
            format_ = nullptr;
            xrgb_ = true;
            presenter_.forget();
            presenter_.collect();
            presenter_.lay_out(real_w_, real_h_);
            all = true;
        }
        if (all && !fresh) std::memset(pixels, 0, std::size_t(pitch) * std::size_t(real_h_));
        presenter_.draw(pixels, pitch, all, spans_);
        rects_.clear();
        if (all)
            rects_.push_back(SDL_Rect{0, 0, real_w_, real_h_});
        else
            for (const Presenter::LineSpan& span : spans_)
                rects_.push_back(SDL_Rect{span.x, span.first, span.w, span.count});
        shm_->put(rects_.data(), static_cast<int>(rects_.size()));
    }

    // The surface's pixel format, for the presenter's colours: XRGB as it comes, others mapped.
    void set_format(const SDL_PixelFormat* format)
    {
        colour_format_ = format->format;
        format_ = format;
        xrgb_ = format->Rmask == 0xFF0000 && format->Gmask == 0xFF00 && format->Bmask == 0xFF;
        presenter_.forget();
        presenter_.collect();
    }

    static std::uint32_t map_colour(std::uint32_t argb, void* context)
    {
        const auto* self = static_cast<const SdlFrontend*>(context);
        if (self->xrgb_ || !self->format_ || self->path_ == RenderPath::gpu) return argb;
        return SDL_MapRGB(self->format_, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }

    // Redraws everything, for an exposed or resized window.
    void redraw()
    {
        if (!window_ || !path_ready_) return;
        if (path_ == RenderPath::software)
            show_software(true);
        else if (!draw_gpu()) {
            fall_back(RenderPath::gpu, SDL_GetError());
            show(true);
        }
    }

    // Window pixels to screen pixels, for pointer motion; only while the window holds the
    // pointer: motion over an unfocused window, or on the way back to it, is not the player's.
    void motion(int xrel, int yrel)
    {
        if (!window_ || !holds_pointer_) return;
        int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
        SDL_GetWindowSize(window_, &win_w, &win_h);
        SDL_GetWindowSizeInPixels(window_, &out_w, &out_h);
        const PictureRect r = shown_rect(std::min(out_w, real_w_), std::min(out_h, real_h_));
        const double per_window_x = win_w > 0 ? double(out_w) / win_w : 1.0;
        const double per_window_y = win_h > 0 ? double(out_h) / win_h : 1.0;
        mouse_motion(xrel * per_window_x * screen_width / r.w,
                     yrel * per_window_y * screen_height / r.h);
    }

    // An absolute pointer: the game's pointer goes to the spot under the host pointer, in
    // driver units, the nearest edge of the picture when it is beside it.
    void place(int x, int y)
    {
        if (!window_ || !has_focus_) return;
        int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
        SDL_GetWindowSize(window_, &win_w, &win_h);
        SDL_GetWindowSizeInPixels(window_, &out_w, &out_h);
        const PictureRect r = shown_rect(std::min(out_w, real_w_), std::min(out_h, real_h_));
        if (r.w <= 0 || r.h <= 0) return;
        const double px = win_w > 0 ? double(x) * out_w / win_w : x;
        const double py = win_h > 0 ? double(y) * out_h / win_h : y;
        const int dx = static_cast<int>(std::floor((px - r.x) * 2 * screen_width / r.w));
        const int dy = static_cast<int>(std::floor((py - r.y) * screen_height / r.h));
        mouse_place(std::clamp(dx, 0, 2 * screen_width - 1), std::clamp(dy, 0, screen_height - 1));
    }

    void pointer_event(const SDL_MouseMotionEvent& e)
    {
        const bool absolute = pointer_ == settings::Pointer::absolute ||
                              (pointer_ == settings::Pointer::automatic &&
                               (e.which == SDL_TOUCH_MOUSEID || !holds_pointer_));
        if (absolute)
            place(e.x, e.y);
        else
            motion(e.xrel, e.yrel);
    }

    void key_event(const SDL_KeyboardEvent& e)
    {
        bool bound = false;
        const std::uint8_t code = bound_code(e.keysym.scancode, key_binding_, bound);
        if (e.type == SDL_KEYUP) {
            if (code) key_up(code);
            return;
        }
        if (!e.repeat) note_key_on_page();
        if (e.keysym.scancode == SDL_SCANCODE_RETURN && (e.keysym.mod & KMOD_ALT)) {
            if (!e.repeat) toggle_fullscreen();
            return;
        }
        if (bound) {
            // A key bound to another types what that key types, never its own text.
            text_expected_ = false;
            if (code) press_key(code);
            return;
        }
        if (!code) {
            // A key the PC's keyboard lacks (the extra key of ISO layouts) still types its text.
            text_expected_ = true;
            last_key_ = 0;
            return;
        }
        key_down(code);
        last_key_ = code;
        const BiosKeystroke queued = bios_keystroke(e.keysym.scancode, e.keysym.mod);
        // Text is taken only from the key that types it, so no key queues twice.
        text_expected_ = queued.from_text;
        if (queued.queued && !queued.from_text) queue_keystroke(queued.chr, code);
    }

    void text_event(const char* utf8)
    {
        if (!text_expected_) return;
        text_expected_ = false;
        std::u32string chars;
        if (!decode_utf8(utf8, chars)) return;
        for (const char32_t cp : chars) {
            const std::uint8_t chr = unicode_to_cp437(cp);
            if (chr) queue_keystroke(chr, last_key_);
        }
    }

    void toggle_fullscreen()
    {
        const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        real_window_size(window_, real_w_, real_h_);
        redraw();
    }

    // An absolute pointer is never held: the host pointer stays where the player puts it.
    void take_pointer(bool take)
    {
        has_focus_ = take;
        const bool hold = take && pointer_ != settings::Pointer::absolute;
        SDL_SetRelativeMouseMode(hold ? SDL_TRUE : SDL_FALSE);
        holds_pointer_ = hold && SDL_GetRelativeMouseMode();
    }

    void window_event(const SDL_WindowEvent& e)
    {
        switch (e.event) {
            case SDL_WINDOWEVENT_CLOSE:
                closed_by_player_ = true;
                request_quit();
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                release_all_keys();
                take_pointer(false);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                take_pointer(true);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                real_window_size(window_, real_w_, real_h_);
                redraw();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                redraw();
                break;
            default:
                break;
        }
    }

    // Events the display's library has read ahead (while it waited for a reply), which its
    // connection no longer shows; no system call.
    bool display_has_queued() const
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        return x_display_ && XEventsQueued(static_cast<Display*>(x_display_), QueuedAlready) > 0;
#else
        return false;
#endif
    }

    // Nothing from the X server in the connection nor in its library's queue.
    bool display_is_quiet() const
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        pollfd connection{x_connection_, POLLIN, 0};
        return !display_has_queued() && poll(&connection, 1, 0) == 0;
#else
        return false;
#endif
    }

    // As a wait starts: what the display's library holds, the game controllers when they are
    // due, and SDL's queue, without asking the display's connection.
    void take_queued_events()
    {
        if (!video_ready_) return;
        if (display_has_queued())
            handle_events(true);
        else {
            update_pads_if_due();
            drain_events();
        }
    }

    // The game controllers are read once a frame while one is open; with none, a pad plugged
    // in is looked for every half second (each look costs system calls of its own).
    void update_pads_if_due()
    {
        const std::int64_t now = now_ns();
        const std::int64_t every = gamepads_.any_open() ? frame_ns : 32 * frame_ns;
        if (now - pads_updated_ns_ < every) return;
        pads_updated_ns_ = now;
        SDL_GameControllerUpdate();
    }

    // One pump, then what it queued: each poll of an empty queue would pump again. While the
    // display has sent nothing, only the game controllers are looked at when they are due (a
    // pump of SDL's asks the display's connection a dozen times for what it has not sent), and
    // a whole pump comes at least once a second while the program polls. `display_readable`:
    // the connection has something, as a wait on it found.
    void handle_events(bool display_readable = false)
    {
        events_taken_ns_ = now_ns();
        if (!video_ready_) return;
        if (x_display_ && !display_readable && events_taken_ns_ - pumped_ns_ < 70 * frame_ns &&
            display_is_quiet()) {
            update_pads_if_due();
            drain_events();
            return;
        }
        pumped_ns_ = pads_updated_ns_ = events_taken_ns_;
        SDL_PumpEvents();
        drain_events();
    }

    // What SDL's queue holds: what a pump or a look at the controllers put there, and what SDL's
    // own calls pushed since (a window's change).
    void drain_events()
    {
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            switch (e.type) {
                case SDL_QUIT:
                    closed_by_player_ = true;
                    request_quit();
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    key_event(e.key);
                    break;
                case SDL_TEXTINPUT:
                    text_event(e.text.text);
                    break;
                case SDL_MOUSEMOTION:
                    pointer_event(e.motion);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
                        mouse_button(e.button.button == SDL_BUTTON_LEFT ? 0 : 1,
                                     e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                case SDL_WINDOWEVENT:
                    window_event(e.window);
                    break;
                default:
                    gamepads_.event(e);
                    break;
            }
        }
    }

    timespec start_{};
    bool video_ready_ = false;
    bool display_ = false;
    // The X display's connection once a window was opened on one (it stays with the video).
    int x_connection_ = -1;
    void* x_display_ = nullptr;         // the X display's connection (a Display*), or null
    std::int64_t pumped_ns_ = 0;        // the last whole pump of SDL's
    std::int64_t pads_updated_ns_ = 0;  // the last look at the game controllers
    SDL_Window* window_ = nullptr;
    RenderPath path_ = RenderPath::software;
    std::unique_ptr<X11ShmWindow> shm_;  // the software path's shared image, where there is one
    bool path_ready_ = false;
    bool fell_back_ = false;
    bool holds_pointer_ = false;
    bool has_focus_ = false;
    settings::Pointer pointer_ = settings::values().pointer;
    std::array<std::uint8_t, 128> key_binding_ = settings::values().key_binding;
    // The window's real size, asked for whenever it may have changed.
    int real_w_ = 0, real_h_ = 0;
    // The GPU path.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<std::uint32_t> frame_;
    int texture_w_ = 0, texture_h_ = 0;
    // The software path: the surface laid out for, and its pixel format.
    SDL_Surface* surface_ = nullptr;
    int surface_w_ = 0, surface_h_ = 0;
    int laid_out_w_ = 0, laid_out_h_ = 0;
    Uint32 colour_format_ = 0;
    const SDL_PixelFormat* format_ = nullptr;
    bool xrgb_ = true;
    std::vector<Presenter::LineSpan> spans_;
    std::vector<SDL_Rect> rects_;
    std::vector<SDL_Rect> dim_rects_;
    PictureRect drawn_rect_{};
    // The picture shown, its changed rows and its layout.
    Presenter presenter_;
    bool text_in_window_ = false;
    // When the events were last taken.
    std::int64_t events_taken_ns_ = -frame_ns;
    // A key was typed on the text screen since the last mode set, and the page it was typed on.
    bool answered_ = false;
    std::array<TextCell, text_columns * text_rows> answered_page_{};
    // The player closed the window: nothing is left in it.
    bool closed_by_player_ = false;
    std::string named_for_;  // the program the window's instance name is
    std::uint8_t last_key_ = 0;
    Gamepads gamepads_;
    // Drawn over the picture while a pad's Y shows it.
    OnScreenKeyboard keyboard_;
    LateSign late_sign_;
    Overlays overlays_{keyboard_, late_sign_};
    bool text_expected_ = false;
};

}  // namespace

std::unique_ptr<Frontend> make_sdl_frontend()
{
    return std::make_unique<SdlFrontend>();
}

}  // namespace host

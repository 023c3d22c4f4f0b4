// The window's picture sent to the X server through shared memory without waiting for it: a
// connection of its own to the window's server, an image in a shared segment, and for each
// present the changed rows put with a completion event asked for and the requests flushed. The
// next present waits for that event before it draws into the image again, which has come by
// then in all but the busiest moments, so no present waits for a round trip to the server.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

namespace host {

class X11ShmWindow {
public:
    // Null unless `window` is an X11 window on a local server with MIT-SHM whose visual is
    // 32-bit XRGB (8 bits of red, green and blue): then the caller uses SDL's surface.
    static std::unique_ptr<X11ShmWindow> attach(SDL_Window* window);
    ~X11ShmWindow();
    X11ShmWindow(const X11ShmWindow&) = delete;
    X11ShmWindow& operator=(const X11ShmWindow&) = delete;

    // The image to draw into, at least w x h pixels of 4 bytes, `pitch` bytes a row, once the
    // server has read the last frame out of it; `fresh` is set when it was made anew (its
    // pixels are then black). Null when no image can be had.
    std::uint8_t* pixels(int w, int h, int& pitch, bool& fresh);
    // Sends the rectangles of the image (cut to it) to the window, without waiting.
    void put(const SDL_Rect* rects, int count);

    struct State;

private:
    explicit X11ShmWindow(std::unique_ptr<State> s);
    std::unique_ptr<State> s_;
};

}  // namespace host

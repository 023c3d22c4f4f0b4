// Windows has no X server: the window's presents go through SDL's surface.
#include "x11_shm.h"

namespace host {

struct X11ShmWindow::State {};

std::unique_ptr<X11ShmWindow> X11ShmWindow::attach(SDL_Window*)
{
    return nullptr;
}
X11ShmWindow::X11ShmWindow(std::unique_ptr<State> s) : s_(std::move(s)) {}
X11ShmWindow::~X11ShmWindow() = default;
std::uint8_t* X11ShmWindow::pixels(int, int, int&, bool&)
{
    return nullptr;
}
void X11ShmWindow::put(const SDL_Rect*, int) {}

}  // namespace host

// Whether a display server is there to open a window on, found without starting SDL's video
// (which prints complaints of its own when there is no session).
#pragma once

namespace host {

// A Wayland socket or an X display that accepts a connection, as named by WAYLAND_DISPLAY and
// DISPLAY; false when SDL_VIDEODRIVER asks for a driver without a display (offscreen, dummy).
bool display_reachable();

}  // namespace host

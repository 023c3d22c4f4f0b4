// A game controller's buttons, by number and by the names a player binds them with
// ("a", "start", "dpup", ...), in the order the window's pads number them. Free of SDL, so that
// the settings read the names and the window's pads (host/sdl/gamepad.cpp) hold their numbering
// to this one.
#pragma once

#include <string_view>

namespace host {

inline constexpr int pad_button_count = 15;

namespace pad_button {
inline constexpr int a = 0, b = 1, x = 2, y = 3, back = 4, guide = 5, start = 6, left_stick = 7,
                     right_stick = 8, left_shoulder = 9, right_shoulder = 10, dpad_up = 11,
                     dpad_down = 12, dpad_left = 13, dpad_right = 14;
}  // namespace pad_button

inline constexpr const char* pad_button_names[pad_button_count] = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
};

// The number of the button of that name, or -1.
inline int pad_button_named(std::string_view name)
{
    for (int b = 0; b < pad_button_count; ++b)
        if (name == pad_button_names[b]) return b;
    return -1;
}

}  // namespace host

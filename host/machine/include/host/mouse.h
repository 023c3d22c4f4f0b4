// The mouse driver (INT 33h): position in driver units, ranges, buttons, the visibility
// counter. The pointer is drawn by the front end over the shown picture, never into memory.
#pragma once

#include <cstdint>

namespace host {

// How long a press that was let go still shows to a read: two retraces, so a program reading
// the buttons once a frame sees every click, and one that reads them later sees no stale one.
inline constexpr std::int64_t unread_press_hold_ns = 28'536'000;

struct MouseDriver {
    bool installed = true;
    int buttons_count = 3;
    int x = 0;
    int y = 0;
    int min_x = 0, max_x = 639;
    int min_y = 0, max_y = 199;
    int visibility = -1;                  // the pointer is drawn while this is 0
    std::uint8_t buttons = 0;             // bit 0 left, bit 1 right
    std::uint8_t pressed_unread = 0;      // buttons pressed since the last read of the state
    std::int64_t pressed_ns = 0;          // when the last of them went down
    double carry_x = 0.0, carry_y = 0.0;  // fractions of driver units from host motion
};

MouseDriver& mouse();

namespace mouse_driver {

// Function 0000h: hides the pointer, centres it, sets the ranges to the whole screen. Returns
// false, touching nothing, when no driver is installed; `buttons` gets the button count.
bool reset(int& buttons);
void show();
void hide();
void set_x_range(int min_x, int max_x);
void set_y_range(int min_y, int max_y);
// Function 0003h; an input poll. A button pressed since the last read shows as down in this
// read even when it has already gone up, so that no click is lost between two reads.
void read(int& x, int& y, std::uint8_t& buttons);
void set_position(int x, int y);

}  // namespace mouse_driver

// The driver's side of an input, as the input delivery (input_tap.h) hands it: host pointer
// motion in screen pixels (320x200 units), clamped to the ranges; absolute placement in driver
// units; buttons.
namespace device {
void mouse_motion(double dx_pixels, double dy_pixels);
void mouse_place(int x, int y);
void mouse_button(int button, bool down);
}  // namespace device

// The pointer's hot spot in screen pixels, and whether it is drawn.
bool pointer_shown();
int pointer_pixel_x();
int pointer_pixel_y();

}  // namespace host

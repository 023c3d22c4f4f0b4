// The mouse driver: the INT 33h functions the kit uses, fed by the front ends' pointer motion.
#include "host/mouse.h"

#include <algorithm>
#include <cmath>

#include "host/device_reset.h"
#include "host/readings.h"
#include "host/timing.h"

namespace host {

// Holds the one mouse state, which the device functions fill with motion and buttons and the
// mouse_driver functions hand to the program. Positions are in driver units, 640 by 200 after a
// reset, and are clamped to the current ranges after each move. While no driver is installed the
// mouse_driver functions leave the state alone and report zeros, yet the device functions go on
// updating it.
MouseDriver& mouse()
{
    static MouseDriver state;
    return state;
}

const DeviceReset mouse_reset{[] { mouse() = MouseDriver{}; }};

namespace {

void clamp_to_ranges(MouseDriver& m)
{
    // std::clamp needs min <= max, which the range setters ensure by sorting their arguments.
    m.x = std::clamp(m.x, m.min_x, m.max_x);
    m.y = std::clamp(m.y, m.min_y, m.max_y);
}

}  // namespace

namespace mouse_driver {

bool reset(int& buttons)
{
    MouseDriver& m = mouse();
    if (!m.installed) {
        buttons = 0;
        return readings().mouse_reset(false, buttons);
    }
    // The pointer shows only at 0, so after a reset it takes one show() to appear.
    m.visibility = -1;
    m.min_x = 0;
    m.max_x = 639;
    m.min_y = 0;
    m.max_y = 199;
    m.x = 320;
    m.y = 100;
    m.carry_x = m.carry_y = 0.0;
    buttons = m.buttons_count;
    return readings().mouse_reset(true, buttons);
}

void show()
{
    MouseDriver& m = mouse();
    // Stops at 0, so extra shows are not saved up, while hides are counted: after two hides from 0
    // the count is -2 and two shows are needed.
    if (m.installed && m.visibility < 0) ++m.visibility;
}

void hide()
{
    MouseDriver& m = mouse();
    if (m.installed) --m.visibility;
}

// A reversed range is taken in order, as the driver does.
void set_x_range(int min_x, int max_x)
{
    MouseDriver& m = mouse();
    if (!m.installed) return;
    m.min_x = std::min(min_x, max_x);
    m.max_x = std::max(min_x, max_x);
    clamp_to_ranges(m);
}

void set_y_range(int min_y, int max_y)
{
    MouseDriver& m = mouse();
    if (!m.installed) return;
    m.min_y = std::min(min_y, max_y);
    m.max_y = std::max(min_y, max_y);
    clamp_to_ranges(m);
}

void read(int& x, int& y, std::uint8_t& buttons)
{
    // Polling comes first so that motion and presses waiting in the front end are in the state
    // before it is read.
    input_poll();
    MouseDriver& m = mouse();
    if (m.installed) {
        x = m.x;
        y = m.y;
        // A press released before this read is still reported once: with buttons 0 and
        // pressed_unread 1 this read gives 1 and the next gives 0. One older than
        // unread_press_hold_ns is dropped, but a button still held shows through m.buttons.
        if (now_ns() - m.pressed_ns > unread_press_hold_ns) m.pressed_unread = 0;
        buttons = static_cast<std::uint8_t>(m.buttons | m.pressed_unread);
        m.pressed_unread = 0;
    } else {
        x = y = 0;
        buttons = 0;
    }
    readings().mouse(x, y, buttons);
}

void set_position(int x, int y)
{
    MouseDriver& m = mouse();
    if (!m.installed) return;
    m.x = x;
    m.y = y;
    m.carry_x = m.carry_y = 0.0;
    clamp_to_ranges(m);
}

}  // namespace mouse_driver

// One screen pixel is two driver units across and one down.
void device::mouse_motion(double dx_pixels, double dy_pixels)
{
    MouseDriver& m = mouse();
    m.carry_x += dx_pixels * 2.0;
    m.carry_y += dy_pixels;
    // The fraction is carried over so slow motion is not lost: two moves of 0.3 pixels make 0.6,
    // which moves nothing, then 1.2, which moves one unit and leaves 0.2.
    const double whole_x = std::trunc(m.carry_x);
    const double whole_y = std::trunc(m.carry_y);
    m.carry_x -= whole_x;
    m.carry_y -= whole_y;
    m.x += static_cast<int>(whole_x);
    m.y += static_cast<int>(whole_y);
    clamp_to_ranges(m);
}

void device::mouse_place(int x, int y)
{
    MouseDriver& m = mouse();
    m.x = x;
    m.y = y;
    clamp_to_ranges(m);
}

void device::mouse_button(int button, bool down)
{
    MouseDriver& m = mouse();
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << button);
    m.buttons = down ? static_cast<std::uint8_t>(m.buttons | bit)
                     : static_cast<std::uint8_t>(m.buttons & ~bit);
    // A release leaves pressed_unread set, which is how a quick click survives until the next
    // read.
    if (down) {
        m.pressed_unread = static_cast<std::uint8_t>(m.pressed_unread | bit);
        m.pressed_ns = now_ns();
    }
}

bool pointer_shown()
{
    const MouseDriver& m = mouse();
    return m.installed && m.visibility == 0;
}

int pointer_pixel_x()
{
    return mouse().x / 2;
}

int pointer_pixel_y()
{
    return mouse().y;
}

}  // namespace host

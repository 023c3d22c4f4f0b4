// Input delivered once: to the taker, or to the devices.
#include "host/input_tap.h"

#include "host/device_reset.h"
#include "host/keyboard.h"
#include "host/mouse.h"

namespace host {

namespace input_tap {

namespace {

// Packs each input call into one Input value and routes it. The functions at the end build the
// value and call deliver, which hands it to the taker if one is set and otherwise to give, which
// calls the matching device routine. A taker passes on what it held back through give, because
// deliver would return it to the taker.
struct Tap {
    Taker taker = nullptr;
    PlayerTwo player_two = PlayerTwo::none;
    bool computer = false;
};

Tap& tap()
{
    // Built on the first call, so static initialisers in other source files can already use it.
    static Tap t;
    return t;
}

}  // namespace

const DeviceReset tap_reset{[] { tap() = Tap{}; }};

void set_player_two(PlayerTwo device, bool computer)
{
    tap().player_two = device;
    // Without a player two the flag is stored as false: (none, true) reads back as false.
    tap().computer = device != PlayerTwo::none && computer;
}

PlayerTwo player_two()
{
    return tap().player_two;
}

bool player_two_is_computer()
{
    return tap().computer;
}

void set_taker(Taker taker)
{
    tap().taker = taker;
}

void deliver(const Input& input)
{
    if (Taker taker = tap().taker) {
        taker(input);
        return;
    }
    give(input);
}

void give(const Input& input)
{
    // Only the key and queue kinds use this narrowed value; place passes input.a whole, since x =
    // 300 would become 44 here.
    const auto code = static_cast<std::uint8_t>(input.a);
    switch (input.kind) {
        case Input::Kind::press:
            device::press_key(code);
            break;
        case Input::Kind::down:
            device::key_down(code);
            break;
        case Input::Kind::up:
            device::key_up(code);
            break;
        case Input::Kind::queue:
            device::queue_keystroke(code, static_cast<std::uint8_t>(input.b));
            break;
        case Input::Kind::place:
            device::mouse_place(input.a, input.b);
            break;
        case Input::Kind::motion:
            device::mouse_motion(input.dx, input.dy);
            break;
        case Input::Kind::button:
            device::mouse_button(input.a, input.b != 0);
            break;
        case Input::Kind::release_all:
            // Lifts the keys held when this runs, not those held when the input was delivered.
            device::release_all_keys();
            break;
    }
}

}  // namespace input_tap

using input_tap::deliver;
using Kind = input_tap::Input::Kind;

void key_down(std::uint8_t make_code)
{
    deliver({Kind::down, make_code});
}

void key_up(std::uint8_t make_code)
{
    deliver({Kind::up, make_code});
}

void release_all_keys()
{
    deliver({Kind::release_all});
}

void queue_keystroke(std::uint8_t chr, std::uint8_t scan)
{
    deliver({Kind::queue, chr, scan});
}

void press_key(std::uint8_t make_code)
{
    deliver({Kind::press, make_code});
}

void mouse_motion(double dx_pixels, double dy_pixels)
{
    // The zeros fill a and b, so the motion lands in dx and dy.
    deliver({Kind::motion, 0, 0, dx_pixels, dy_pixels});
}

void mouse_place(int x, int y)
{
    deliver({Kind::place, x, y});
}

void mouse_button(int button, bool down)
{
    deliver({Kind::button, button, down ? 1 : 0});
}

}  // namespace host

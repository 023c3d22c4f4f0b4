// The front ends' input, held back by a taker or given to the devices.
#include "input_tap.h"

#include "device_reset.h"
#include "keyboard.h"
#include "mouse.h"

namespace host::input_tap {

namespace {

// Decides whether an input from a front end reaches the devices or is handed to a taker. The
// device functions ask taken() first and do nothing more when it returns true. give() sends an
// input through those same functions with `giving` set, so that it passes taken() and acts.
struct Tap {
    Taker taker = nullptr;
    bool giving = false;  // an input being given acts, and so do the routines it calls
    PlayerTwo player_two = PlayerTwo::none;
};

Tap& tap()
{
    static Tap t;
    return t;
}

}  // namespace

const DeviceReset tap_reset{[] { tap() = Tap{}; }};

void set_player_two(PlayerTwo device)
{
    tap().player_two = device;
}

PlayerTwo player_two()
{
    return tap().player_two;
}

void set_taker(Taker taker)
{
    tap().taker = taker;
}

bool taken(const Input& input)
{
    Tap& t = tap();
    // False tells the caller to carry the input out itself.
    if (!t.taker || t.giving) return false;
    t.taker(input);
    return true;
}

void give(const Input& input)
{
    Tap& t = tap();
    // The old value is kept and put back, so a give() made inside another does not end the outer
    // one's pass.
    const bool was = t.giving;
    t.giving = true;
    const auto code = static_cast<std::uint8_t>(input.a);
    switch (input.kind) {
        case Input::Kind::press:
            press_key(code);
            break;
        case Input::Kind::down:
            key_down(code);
            break;
        case Input::Kind::up:
            key_up(code);
            break;
        case Input::Kind::queue:
            queue_keystroke(code, static_cast<std::uint8_t>(input.b));
            break;
        case Input::Kind::place:
            mouse_place(input.a, input.b);
            break;
        case Input::Kind::motion:
            mouse_motion(input.dx, input.dy);
            break;
        case Input::Kind::button:
            mouse_button(input.a, input.b != 0);
            break;
        case Input::Kind::release_all:
            release_all_keys();
            break;
    }
    t.giving = was;
}

}  // namespace host::input_tap

/*
 * Filters one machine's events for a frame, in their order, by the devices that machine supplies.
 * Both machines must run it with the same player_two setting and opposite joiner flags, or a
 * device would act twice or not at all.
 */
#include "device_policy.h"

#include "host/input_tap.h"
#include "host/keyboard.h"

namespace net {

FrameInput supplied(const FrameInput& events, bool joiner)
{
    namespace input_tap = host::input_tap;
    const input_tap::PlayerTwo two = input_tap::player_two();
    // With the keyboard as player 2's, the joiner passes keys and the host the mouse; with the
    // mouse it is the other way round. With none, keys pass on both sides and the mouse only where
    // joiner is false.
    const bool keyboard =
        two == input_tap::PlayerTwo::none || joiner == (two == input_tap::PlayerTwo::keyboard);
    const bool pointer = joiner == (two == input_tap::PlayerTwo::mouse);
    FrameInput given;
    for (const Event& e : events) {
        switch (e.kind) {
            case Event::Kind::press: {
                const auto code = static_cast<std::uint8_t>(e.a);
                // The queue event carries the character in a and the make code in b, so the key
                // types without reaching the port.
                if (keyboard)
                    given.push_back(e);
                else if (!host::is_modifier_key(code))
                    given.push_back({Event::Kind::queue,
                                     static_cast<std::int16_t>(host::key_character(code)), e.a});
                break;
            }
            case Event::Kind::down:
            case Event::Kind::up:
            case Event::Kind::release_all:
                if (keyboard) given.push_back(e);
                break;
            case Event::Kind::queue:
                given.push_back(e);
                break;
            case Event::Kind::place:
            case Event::Kind::motion:
            case Event::Kind::button:
                if (pointer) given.push_back(e);
                break;
        }
    }
    return given;
}

}  // namespace net

// Which machine's devices act: the joiner's device of player 2 in a match, the host's mouse
// outside one, and both keyboards outside one.
#include <gtest/gtest.h>

#include "device_policy.h"
#include "host/input_tap.h"

namespace {

using host::input_tap::PlayerTwo;
using net::Event;
using net::FrameInput;
using K = Event::Kind;

const Event a_key{K::press, 30, 0}, shift{K::press, 42, 0}, to_port{K::down, 28, 0},
    released{K::up, 28, 0}, all_up{K::release_all, 0, 0}, keystroke{K::queue, 97, 30},
    placed{K::place, 5, 6}, moved{K::motion, 1, 1}, clicked{K::button, 0, 1};
// A key pressed on the machine without the keyboard: its character alone.
const Event a_typed{K::queue, 'a', 30};

const FrameInput everything = {a_key,     shift,  to_port, released, all_up,
                               keystroke, placed, moved,   clicked};
const FrameInput keys = {a_key, shift, to_port, released, all_up, keystroke};
const FrameInput pointer = {placed, moved, clicked};
const FrameInput typed_only = {a_typed, keystroke};

TEST(DevicePolicy, EachMachineSuppliesItsDevices)
{
    struct Case {
        PlayerTwo two;
        bool joiner;
        FrameInput given;
    };
    auto with = [](FrameInput a, const FrameInput& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {PlayerTwo::none, false, everything},
        {PlayerTwo::none, true, keys},
        {PlayerTwo::keyboard, false, with(typed_only, pointer)},
        {PlayerTwo::keyboard, true, keys},
        {PlayerTwo::mouse, false, keys},
        {PlayerTwo::mouse, true, with(typed_only, pointer)},
    };
    for (const Case& c : cases) {
        host::input_tap::set_player_two(c.two);
        EXPECT_EQ(net::supplied(everything, c.joiner), c.given)
            << "player two " << int(c.two) << (c.joiner ? ", the joiner" : ", the host");
    }
}

}  // namespace

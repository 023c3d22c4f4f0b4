// Input delivered once: whatever gives it reaches the devices once, or the taker once and then
// the devices once when the taker gives it back.
#include <gtest/gtest.h>

#include <vector>

#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "scancodes.h"

namespace {

using host::input_tap::Input;

std::vector<Input>& taken()
{
    static std::vector<Input> inputs;
    return inputs;
}

void take(const Input& in)
{
    taken().push_back(in);
}

// One of every kind of input, as the front ends, a script and the on-screen keyboard give them.
void give_one_of_each()
{
    host::press_key(scancode::a);
    host::key_down(scancode::b);
    host::key_up(scancode::b);
    host::queue_keystroke('x', scancode::x);
    host::mouse_place(100, 50);
    host::mouse_motion(3.0, 2.0);
    host::mouse_button(0, true);
}

// What one of each leaves on the devices when each reached them once.
void expect_devices_took_one_of_each()
{
    const host::Keyboard& k = host::keyboard();
    ASSERT_EQ(k.queue.size(), 2u) << "a pressed key and a queued character, once each";
    EXPECT_EQ(k.queue[0].scan, scancode::a);
    EXPECT_EQ(k.queue[1].chr, 'x');
    EXPECT_TRUE(k.held[scancode::a]);
    EXPECT_FALSE(k.held[scancode::b]);
    const host::MouseDriver& m = host::mouse();
    EXPECT_EQ(m.x, 106) << "placed, then moved 3 pixels (6 units) once";
    EXPECT_EQ(m.y, 52);
    EXPECT_EQ(m.buttons, 1);
}

TEST(InputDeliveryTest, WithoutATakerEachInputReachesTheDevicesOnce)
{
    give_one_of_each();
    expect_devices_took_one_of_each();
}

TEST(InputDeliveryTest, ATakerGetsEachInputOnceAndTheDevicesNoneUntilItGivesThem)
{
    taken().clear();
    host::input_tap::set_taker(take);
    give_one_of_each();
    host::release_all_keys();
    ASSERT_EQ(taken().size(), 8u);
    EXPECT_EQ(taken()[0].kind, Input::Kind::press);
    EXPECT_EQ(taken()[7].kind, Input::Kind::release_all);
    EXPECT_TRUE(host::keyboard().queue.empty());
    EXPECT_FALSE(host::keyboard().held[scancode::a]);
    EXPECT_EQ(host::mouse().buttons, 0);

    // Given back past the taker (as the link gives the frame's inputs), each acts once and is
    // not taken again.
    const std::vector<Input> frame(taken().begin(), taken().end() - 1);
    taken().clear();
    for (const Input& in : frame) host::input_tap::give(in);
    host::input_tap::set_taker(nullptr);
    EXPECT_TRUE(taken().empty());
    expect_devices_took_one_of_each();
}

}  // namespace

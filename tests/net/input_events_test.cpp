// The front ends' inputs as they travel between the machines, and a frame's events as they
// gather.
#include <gtest/gtest.h>

#include "input_events.h"

namespace {

using host::input_tap::Input;
using net::Event;
using K = Event::Kind;

// Each event goes out through to_input and back through to_event, with values at the edges of what
// travels: keys 1 and 127, a character above 127 that must not turn negative, position 2047 and a
// motion of -20480.
TEST(InputEvents, EveryKindOfEventComesBackAsItWent)
{
    const Event events[] = {
        {K::press, 1, 0},   {K::down, 127, 0},   {K::up, 42, 0},          {K::queue, 0xe4, 30},
        {K::queue, 0, 127}, {K::place, 0, 2047}, {K::motion, -20480, 64}, {K::motion, 1, -1},
        {K::button, 1, 1},  {K::button, 0, 0},   {K::release_all, 0, 0},
    };
    for (const Event& e : events) {
        Event back;
        ASSERT_TRUE(net::to_event(net::to_input(e), back)) << int(e.kind) << " " << e.a;
        EXPECT_EQ(back, e) << int(e.kind) << " " << e.a << " " << e.b;
    }
}

// Two answers to a value out of range: a key, character or button is refused, since another number
// would mean another one, while a position or motion is held to the nearest end of its range.
TEST(InputEvents, InputsBeyondTheDatagramsAreRefusedOrHeldToTheirRange)
{
    struct Case {
        Input in;
        bool travels;
        Event event;  // when it travels
    };
    // Only motion uses dx and dy, as fractions; the other kinds carry whole numbers in a and b.
    auto input = [](Input::Kind kind, int a, int b, double dx = 0, double dy = 0) {
        Input in;
        in.kind = kind;
        in.a = a;
        in.b = b;
        in.dx = dx;
        in.dy = dy;
        return in;
    };
    using I = Input::Kind;
    // Motion travels in 64ths: 1.5 becomes 96 and -0.25 becomes -16, while 1e6 is held to 20480,
    // which is 320 times 64. The place at -5, 3000 is held to 0, 2047.
    const Case cases[] = {
        {input(I::press, 0, 0), false, {}},
        {input(I::down, 128, 0), false, {}},
        // A code that only its low 16 bits would make a key is not one.
        {input(I::up, 65536 + 30, 0), false, {}},
        {input(I::queue, 256, 30), false, {}},
        {input(I::button, 2, 1), false, {}},
        {input(I::place, -5, 3000), true, {K::place, 0, 2047}},
        {input(I::motion, 0, 0, 1.5, -0.25), true, {K::motion, 96, -16}},
        {input(I::motion, 0, 0, 1e6, -1e6), true, {K::motion, 20480, -20480}},
    };
    for (const Case& c : cases) {
        Event e;
        const bool travels = net::to_event(c.in, e);
        EXPECT_EQ(travels, c.travels) << int(c.in.kind) << " " << c.in.a;
        // A refused input has no event to compare; a wrong refusal has already failed above.
        if (travels && c.travels) {
            EXPECT_EQ(e, c.event) << int(c.in.kind);
        }
    }
}

TEST(InputEvents, MovesInARowAreOneAndAFrameHoldsItsMost)
{
    net::FrameInput frame;
    net::add_to_frame(frame, {K::motion, 20000, -3});
    // The sum is held to the range as well: 20000 + 1000 stops at 20480, while -3 and -4 add up to
    // -7.
    net::add_to_frame(frame, {K::motion, 1000, -4});
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0], (Event{K::motion, 20480, -7}));

    net::add_to_frame(frame, {K::press, 30, 0});
    // Joining this to the first move would carry it across the key press and change the order of
    // events.
    net::add_to_frame(frame, {K::motion, 5, 5});
    ASSERT_EQ(frame.size(), 3u) << "a move after a key is a move of its own";

    while (frame.size() < net::max_events) net::add_to_frame(frame, {K::press, 31, 0});
    // At max_events a new key is dropped and what was gathered stays, so the last event is still
    // key 31.
    net::add_to_frame(frame, {K::press, 32, 0});
    EXPECT_EQ(frame.size(), net::max_events);
    EXPECT_EQ(frame.back(), (Event{K::press, 31, 0}));

    net::FrameInput full = frame;
    // With a move in last place there is something to join: 1, 2 and 3, 4 make 4, 6 without
    // needing another slot.
    full.back() = {K::motion, 1, 2};
    net::add_to_frame(full, {K::motion, 3, 4});
    EXPECT_EQ(full.back(), (Event{K::motion, 4, 6})) << "a full frame still takes a move in";
}

}  // namespace

// The machine's state saved and put back, and its frame loop taken back from a nested wait to an
// earlier pass and run on silently.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/dac.h"
#include "host/frame_loop.h"
#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/machine_state.h"
#include "host/mouse.h"
#include "host/timing.h"
#include "host/video.h"
#include "scancodes.h"
#include "screen_memory.h"

namespace {

int retraces_observed = 0;
const host::OnRetrace count_retraces{host::RetraceStep::resident_programs,
                                     [] { ++retraces_observed; }};

// Armed with a count, that wait throws, as a game on two machines does when it finds a guess of
// the other's input was wrong.
int waits_until_rewind = -1;
const host::AfterWait rewind_when_armed{[] {
    if (waits_until_rewind < 0 || --waits_until_rewind > 0) return;
    waits_until_rewind = -1;
    throw host::Rewind{};
}};

std::vector<std::uint8_t> screen_bytes()
{
    return std::vector<std::uint8_t>(host::screen_memory, host::screen_memory + 64000);
}

void set_colour(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    host::dac().set_write_index(index);
    host::dac().write_data(r);
    host::dac().write_data(g);
    host::dac().write_data(b);
}

TEST(MachineStateTest, PutsBackTheDevicesAndTheKeptBlocks)
{
    host::bios::set_mode(19);
    host::write_screen_pixel(10, 10, 7);
    set_colour(7, 1, 2, 3);
    host::press_key(scancode::a);
    host::mouse_place(40, 20);
    int block[4] = {1, 2, 3, 4};
    host::keep_block(block, sizeof block);

    host::MachineState saved;
    saved.save();
    const std::vector<std::uint8_t> screen = screen_bytes();
    const host::Dac dac = host::dac();

    host::write_screen_pixel(10, 10, 9);
    host::write_screen_pixel(300, 190, 9);
    set_colour(7, 60, 60, 60);
    host::press_key(scancode::b);
    host::mouse_place(100, 150);
    block[2] = 99;
    host::video().row_changed.fill(0);

    saved.restore();
    host::forget_block(block);
    EXPECT_EQ(screen_bytes(), screen);
    EXPECT_EQ(std::memcmp(host::dac().rgb, dac.rgb, sizeof dac.rgb), 0);
    ASSERT_EQ(host::keyboard().queue.size(), 1u);
    EXPECT_EQ(host::keyboard().queue[0].scan, scancode::a);
    EXPECT_FALSE(host::keyboard().held[scancode::b]);
    EXPECT_EQ(host::mouse().x, 40);
    EXPECT_EQ(host::mouse().y, 20);
    EXPECT_EQ(block[2], 3);
    for (int y = 0; y < 200; ++y) EXPECT_EQ(host::video().row_changed[y], 1) << "row " << y;
}

// A frame loop of eight passes. Pass 4 runs a fade's worth of retraces inside itself; what it
// draws depends on a guess that the first run gets wrong.
struct Passes {
    int pass = 0;
    int drawn = 0;
    std::uint8_t block[16] = {};
};
int guess_of_pass_4 = 0;

void run_pass(void* p)
{
    auto& s = *static_cast<Passes*>(p);
    ++s.pass;
    const auto colour = static_cast<std::uint8_t>(s.pass == 4 ? guess_of_pass_4 : s.pass);
    host::write_screen_pixel(s.pass, 0, colour);
    s.block[s.pass] = colour;
    s.drawn += colour;
    if (s.pass == 4)
        for (int i = 0; i < 5; ++i) host::wait_retrace();
    host::wait_retrace();
}

bool ended(void* p)
{
    return static_cast<Passes*>(p)->pass == 8;
}

// Keeps the state at every pass's start; at the rewind takes the PC back to pass 3's start,
// with the guess put right, and runs to where it was without a sound or a picture.
class Keeper final : public host::PassKeeper {
public:
    std::vector<host::MachineState> starts;
    std::size_t back_to = 0, rerun_until = 0;
    int rewinds = 0, silent_observed = 0, observed_at_rerun = 0;

    void pass_begins() override
    {
        if (host::silent_retraces() && starts.size() == rerun_until) {
            host::set_silent_retraces(false);
            silent_observed = retraces_observed - observed_at_rerun;
        }
        starts.emplace_back();
        starts.back().save();
    }
    void loop_ends() override {}
    void rewound() override
    {
        ++rewinds;
        guess_of_pass_4 = 4;
        rerun_until = starts.size();
        starts[back_to].restore();
        starts.resize(back_to);
        host::set_silent_retraces(true);
        observed_at_rerun = retraces_observed;
    }
};

TEST(FrameLoopTest, ARewindFromANestedWaitRunsOnAsIfTheGuessHadBeenRight)
{
    // What the loop gives with the right guess from the start.
    host::bios::set_mode(19);
    guess_of_pass_4 = 4;
    Passes right;
    const int observed_before = retraces_observed;
    host::run_frame_loop(run_pass, ended, &right);
    EXPECT_EQ(retraces_observed - observed_before, 13) << "a retrace of every wait observed";
    const std::vector<std::uint8_t> right_screen = screen_bytes();

    host::bios::set_mode(19);
    guess_of_pass_4 = 9;
    Passes s;
    host::keep_block(&s, sizeof s);
    Keeper keeper;
    keeper.back_to = 2;  // the start of pass 3
    host::use_pass_keeper(&keeper);
    // Passes 1 to 3 wait once each: the sixth wait is the third of pass 4's fade.
    waits_until_rewind = 6;
    host::run_frame_loop(run_pass, ended, &s);
    host::use_pass_keeper(nullptr);
    host::forget_block(&s);

    EXPECT_EQ(keeper.rewinds, 1);
    EXPECT_EQ(s.pass, 8);
    EXPECT_EQ(s.drawn, right.drawn);
    EXPECT_EQ(screen_bytes(), right_screen);
    EXPECT_EQ(std::memcmp(s.block, right.block, sizeof s.block), 0);
    EXPECT_EQ(keeper.silent_observed, 0) << "the passes run again were silent";
    EXPECT_FALSE(host::silent_retraces());
}

}  // namespace

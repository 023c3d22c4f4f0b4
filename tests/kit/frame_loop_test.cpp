// The kit's frame loop: the loop's state, the program's heap blocks and the kit's palette kept
// with the machine's state while the loop runs and no longer after it, so that a rewind puts
// them back without the program keeping anything itself.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "host/frame_loop.h"
#include "host/machine_state.h"
#include "host/timing.h"
#include "tarvo.h"

namespace {

// Armed with a count, that wait throws, as a game on two machines does when it finds a guess of
// the other's input was wrong.
int waits_until_rewind = -1;
const host::AfterWait rewind_when_armed{[] {
    if (waits_until_rewind < 0 || --waits_until_rewind > 0) return;
    waits_until_rewind = -1;
    throw host::Rewind{};
}};

// Four passes, each counting itself in the loop's state and in a heap block taken before the
// loop; pass 2 takes a block of its own and gives it back, and notes how many blocks were kept.
struct Passes {
    int pass = 0;
    byte* early = nullptr;
    std::size_t kept_in_pass = 0, kept_with_late = 0, kept_after_late = 0;
};
int passes_run = 0;

void run_pass(void* p)
{
    auto& s = *static_cast<Passes*>(p);
    ++passes_run;
    ++s.pass;
    ++s.early[s.pass];
    if (s.pass == 2) {
        s.kept_in_pass = host::kept_blocks();
        byte* late = Get_Mem(8);
        s.kept_with_late = host::kept_blocks();
        Free_Mem(late, 8);
        s.kept_after_late = host::kept_blocks();
    }
    RGB(5, static_cast<integer>(s.pass), 0, 0);
    VRetrace();
}

bool ended(void* p)
{
    return static_cast<Passes*>(p)->pass == 4;
}

// Keeps the state at every pass's start; at the rewind goes back to pass 2's.
class Keeper final : public host::PassKeeper {
public:
    std::vector<host::MachineState> starts;
    int rewinds = 0;

    void pass_begins() override
    {
        starts.emplace_back();
        starts.back().save();
    }
    void loop_ends() override {}
    void rewound() override
    {
        ++rewinds;
        starts[1].restore();
        starts.resize(1);
    }
};

TEST(KitFrameLoopTest, KeepsTheStateTheHeapAndThePaletteForTheLoopOnly)
{
    Screen(19);
    const std::size_t kept_before = host::kept_blocks();
    Passes s;
    s.early = Get_Mem(8);
    for (int i = 0; i < 8; ++i) s.early[i] = 0;
    passes_run = 0;
    Keeper keeper;
    host::use_pass_keeper(&keeper);
    waits_until_rewind = 3;  // the end of pass 3
    Frame_Loop(&s, sizeof s, run_pass, ended);
    host::use_pass_keeper(nullptr);

    EXPECT_EQ(keeper.rewinds, 1);
    EXPECT_EQ(passes_run, 6) << "passes 2 and 3 run twice";
    EXPECT_EQ(s.pass, 4);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(s.early[i], 1) << "the heap block's count of pass " << i;
    byte r = 0, g = 0, b = 0;
    Get_RGB(5, r, g, b);
    EXPECT_EQ(r, 4);
    // The state, the early block and the palette; the late block while it is held.
    EXPECT_EQ(s.kept_in_pass, kept_before + 3);
    EXPECT_EQ(s.kept_with_late, kept_before + 4);
    EXPECT_EQ(s.kept_after_late, kept_before + 3);
    EXPECT_EQ(host::kept_blocks(), kept_before) << "nothing kept once the loop ends";
    Free_Mem(s.early, 8);
}

}  // namespace

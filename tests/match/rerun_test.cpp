// A whole match taken back again and again, from inside its passes' waits (fades, banners
// included), to one of the last eight passes' starts and run on: every pass run again starts
// from the state the first run had there.
#include <gtest/gtest.h>

#include <map>

#include "host/frame_loop.h"
#include "host/machine_state.h"
#include "host/timing.h"
#include "match.h"
#include "tarvo.h"

namespace {

// Armed with a count, that wait throws inside the loop, as a game on two machines does when a
// guess of the other's input was wrong.
int waits_until_rewind = -1;
const host::AfterWait rewind_when_armed{[] {
    if (waits_until_rewind < 0 || --waits_until_rewind > 0) return;
    waits_until_rewind = -1;
    if (host::in_frame_loop()) throw host::Rewind{};
}};

class Checker final : public host::PassKeeper {
public:
    int rewinds = 0, compared = 0, differed = 0, first_differed = -1;

    void pass_begins() override
    {
        ++current_;
        host::MachineState now;
        now.save();
        if (current_ <= live_through_) {
            ++compared;
            if (!now.same_as(starts_.at(current_))) {
                ++differed;
                if (first_differed < 0) first_differed = current_;
            }
            return;
        }
        live_through_ = current_;
        starts_.emplace(current_, std::move(now));
        starts_.erase(current_ - 10);
        // Now and then, one to three waits on: the pass's own retrace, or one inside it.
        if (current_ >= 8 && current_ % 13 == 0) waits_until_rewind = 1 + current_ % 3;
    }
    void loop_ends() override { waits_until_rewind = -1; }
    void rewound() override
    {
        ++rewinds;
        const int back = 1 + rewinds % 8;
        const int to = live_through_ - back;
        starts_.at(to).restore();
        current_ = to - 1;
    }

private:
    std::map<int, host::MachineState> starts_;
    int current_ = -1, live_through_ = -1;
};

TEST(Rerun, EveryPassRunAgainStartsAsItsFirstRunDid)
{
    MatchSettings settings;
    settings.cpu = 2;
    settings.levtim = 1;
    Checker checker;
    host::use_pass_keeper(&checker);
    const MatchResult r = play_match(settings);
    host::use_pass_keeper(nullptr);
    EXPECT_EQ(r.terminat, 0) << "played to its end";
    EXPECT_GT(checker.rewinds, 50);
    EXPECT_GT(checker.compared, 200);
    EXPECT_EQ(checker.differed, 0) << "first at pass " << checker.first_differed;
}

}  // namespace

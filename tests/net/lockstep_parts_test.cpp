// The lockstep's frame times, and the stop signals while the machines connect.
#include <gtest/gtest.h>

#include <csignal>

#include "default_signals.h"
#include "frames.h"
#include "host/timing.h"

namespace {

// Checks that frame_time_ns and frames_by agree on the exact nanosecond a frame arrives, and that
// a DefaultSignals object gives its listed signals their default action only during its lifetime.
// The signal test changes the process's real signal actions, so it saves them first and puts them
// back last.
TEST(Frames, AFrameComesAtTheFirstWholeMillisecondOfItsRetrace)
{
    EXPECT_EQ(net::frames_by(0), 0);
    for (std::int64_t k :
         {std::int64_t{1}, std::int64_t{2}, std::int64_t{69}, std::int64_t{70}, std::int64_t{71},
          std::int64_t{4'999}, std::int64_t{252'000}, std::int64_t{10'000'001}}) {
        const std::int64_t t = net::frame_time_ns(k);
        EXPECT_EQ(t % net::ms_ns, 0) << k;
        EXPECT_GE(t, host::retrace_start_ns(k)) << k;
        // With the two checks above, this leaves one possible t: the retrace's start rounded up to
        // a whole millisecond.
        EXPECT_LT(t - host::retrace_start_ns(k), net::ms_ns) << k;
        EXPECT_EQ(net::frames_by(t), k) << k;
        EXPECT_EQ(net::frames_by(t - 1), k - 1) << k;
    }
}

extern "C" void ignore_signal(int) {}

TEST(DefaultSignals, StopSignalsActByDefaultWhileItLivesAndAsBeforeAfter)
{
    struct sigaction own {};
    // A handler distinct from SIG_DFL makes both the switch to default and the return visible.
    own.sa_handler = ignore_signal;
    sigemptyset(&own.sa_mask);
    struct sigaction before[std::size(net::DefaultSignals::signals)]{};
    for (std::size_t i = 0; i < std::size(net::DefaultSignals::signals); ++i)
        sigaction(net::DefaultSignals::signals[i], &own, &before[i]);
    {
        const net::DefaultSignals plain;
        for (int sig : net::DefaultSignals::signals) {
            struct sigaction now {};
            sigaction(sig, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_DFL) << sig;
        }
    }
    for (std::size_t i = 0; i < std::size(net::DefaultSignals::signals); ++i) {
        const int sig = net::DefaultSignals::signals[i];
        struct sigaction now {};
        sigaction(sig, nullptr, &now);
        // A mismatch here doesn't end the test, so the restore below still runs.
        EXPECT_EQ(now.sa_handler, ignore_signal) << sig;
        sigaction(sig, &before[i], nullptr);
    }
}

}  // namespace

// A headless demo match of ten levels of 120 seconds with the game's pictures: the match's
// wall time, and the passes of the frame loop per second of it.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "match.h"

namespace {

// Counts the lines that start with "pass ". Searching backwards from position 0 can match only at
// the start of a line, so the same words further in add nothing. A trace that can't be opened
// counts as 0.
long count_passes(const std::string& trace)
{
    std::ifstream in(trace);
    std::string line;
    long passes = 0;
    while (std::getline(in, line)) passes += line.rfind("pass ", 0) == 0;
    return passes;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char runtime[] = "/tmp/match-bench-XXXXXX";
    if (!mkdtemp(runtime)) return 1;
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("RUCKON_HOST", "headless", 1);
    setenv("RUCKON_TIMEOUT", "86400", 1);
    unsetenv("RUCKON_SCRIPT");
    if (chdir(RUCKON_GAME_DIR) != 0) return 1;
    Kit_Boot("ruckon");
    Init_Mouse();
    Set_MouseRange(0, 0, 639, 199);
    Screen(19);

    MatchSettings demo;
    demo.cpu = 2;
    demo.tan = 1;
    demo.skillsp = 12;
    demo.skill = 3;
    demo.levtim = 120;

    const std::string trace = std::string(runtime) + "/trace.txt";
    // The trace is on for this match alone: it supplies the pass count, and the timed rounds below
    // don't pay for writing it.
    setenv("RUCKON_TRACE", trace.c_str(), 1);
    const auto traced_start = std::chrono::steady_clock::now();
    const MatchResult traced = play_match(demo);
    const double traced_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - traced_start).count();
    unsetenv("RUCKON_TRACE");
    const long passes = count_passes(trace);
    // Has to go before the rmdir below, which removes only an empty directory.
    std::remove(trace.c_str());

    // Starts above any real round, so the first one replaces it. The fastest is kept because other
    // load on the machine only adds time.
    double best_s = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        play_match(demo);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best_s) best_s = s;
    }
    rmdir(runtime);
    std::printf("demo match, ten levels of 120 s: %ld passes, sc1=%ld sc2=%ld\n", passes,
                static_cast<long>(traced.sc1), static_cast<long>(traced.sc2));
    std::printf("wall time of the match: %.3f s (best of %d), %.3f s with the trace\n", best_s,
                rounds, traced_s);
    // Passes of the traced match over the best untraced time: 60000 passes and 2.0 s would print
    // 30000.
    std::printf("passes per second: %.0f\n", static_cast<double>(passes) / best_s);
    Halt(0);
}

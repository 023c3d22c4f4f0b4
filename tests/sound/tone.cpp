// The steady tone's module, written with the same writer as the game's music.
#include "tone.h"

#include <algorithm>
#include <cmath>

#include "s3m.h"

namespace sound_test {

// Builds a module whose level stays constant and measures what a player made of it. One looped
// sine is struck in the first pattern and held through the empty one that follows nine times.
// rms() gives a window's level, and volume_steps() sorts those levels into steps.
std::vector<std::uint8_t> steady_tone_module(std::uint8_t pan)
{
    s3m::Module m;
    m.title = "Steady tone";
    m.channels.push_back({pan});
    s3m::Sample sine;
    sine.name = "Sine";
    sine.looped = true;
    sine.c2spd = 22050;
    for (int i = 0; i < tone_period_frames_at_22050; ++i)
        sine.data.push_back(
            static_cast<std::int8_t>(std::lround(100 * std::sin(2 * 3.14159265358979 * i / 64))));
    sine.loop_end = static_cast<std::uint32_t>(sine.data.size());
    m.samples.push_back(sine);
    s3m::Pattern& struck = m.add_pattern();
    struck.rows[0][0].note = s3m::note(4, 0);
    struck.rows[0][0].instrument = 1;
    struck.rows[0][0].volume = 64;
    m.add_pattern();
    m.orders = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    return s3m::write(m);
}

double rms(const std::int16_t* stereo, std::size_t frames, int channel)
{
    double e = 0;
    for (std::size_t i = 0; i < frames; ++i)
        e += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return std::sqrt(e / static_cast<double>(frames));
}

std::vector<int> volume_steps(const std::vector<std::int16_t>& stereo, std::size_t window,
                              double quiet, double& full)
{
    const std::size_t windows = stereo.size() / 2 / window;
    std::vector<double> level(windows);
    full = 0;
    // The loudest window must be known before any step can be measured against it.
    for (std::size_t w = 0; w < windows; ++w)
        full = std::max(full, level[w] = rms(&stereo[2 * w * window], window, 0));
    std::vector<int> steps;
    int run = 0, current = -1;
    for (double l : level) {
        int step = silent_step;
        if (l > quiet) {
            const double down_db = -20 * std::log10(l / full);
            step = static_cast<int>(std::lround(down_db / 4));
            // A quarter of full is 12.04 dB down: step 3, only 0.04 dB off. At 6 dB no step is
            // within 1 dB, and the window is skipped without ending the current run.
            if (std::abs(down_db - 4 * step) > 1.0 || step > 14) continue;
        }
        run = step == current ? run + 1 : 1;
        current = step;
        // Testing for exactly 2 adds a run once; comparing with the last entry keeps a step
        // interrupted by a stray window from being listed twice.
        if (run == 2 && (steps.empty() || steps.back() != step)) steps.push_back(step);
    }
    return steps;
}

}  // namespace sound_test

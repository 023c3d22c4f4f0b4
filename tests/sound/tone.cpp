// The steady tone's module, written with the same writer as the game's music.
#include "tone.h"

#include <cmath>

#include "s3m.h"

namespace sound_test {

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

}  // namespace sound_test

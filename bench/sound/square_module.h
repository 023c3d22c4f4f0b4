// The benches' test tone: a module playing a square wave of constant height (about a third of
// full scale) for ever, so that any frame below that height shows the volume at work.
#pragma once

#include <cstdint>
#include <vector>

#include "s3m.h"

inline std::vector<std::uint8_t> square_module()
{
    s3m::Module m;
    m.channels.push_back({8});
    s3m::Sample s;
    s.name = "Square";
    s.looped = true;
    s.c2spd = 44100;
    for (int i = 0; i < 64; ++i) s.data.push_back(static_cast<std::int8_t>(i < 32 ? 100 : -100));
    s.loop_end = 64;
    m.samples.push_back(s);
    s3m::Pattern& p = m.add_pattern();
    p.rows[0][0] = {s3m::note(4, 0), 1, 64, 0, 0};
    m.add_pattern();
    m.orders = {0, 1, 1, 1, 1, 1, 1, 1};
    return s3m::write(m);
}

// A test module: one steady sine, struck once and held, so that any change in the output's
// level is the voice volume's doing.
#pragma once

#include <cstdint>
#include <vector>

namespace sound_test {

// The sine has 64 samples a period and sounds at 22 050 samples a second (344.5 Hz), on one
// channel at `pan` (0 left .. 15 right); the module lasts about 70 s.
std::vector<std::uint8_t> steady_tone_module(std::uint8_t pan = 8);

inline constexpr int tone_period_frames_at_22050 = 64;

}  // namespace sound_test

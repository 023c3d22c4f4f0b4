// A test module: one steady sine, struck once and held, so that any change in the output's
// level is the voice volume's doing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound_test {

// The sine has 64 samples a period and sounds at 22 050 samples a second (344.5 Hz), on one
// channel at `pan` (0 left .. 15 right); the module lasts about 70 s.
std::vector<std::uint8_t> steady_tone_module(std::uint8_t pan = 8);

inline constexpr int tone_period_frames_at_22050 = 64;

// The root mean square of one channel (0 left, 1 right) of `frames` stereo frames.
double rms(const std::int16_t* stereo, std::size_t frames, int channel);

// What the voice volume did to the tone, read from the left channel of `stereo` in windows of
// `window` frames: each level as its step of 4 dB below the loudest window (level 15 is step 0,
// level 1 step 14), `silent_step` for a window at or under `quiet`, in the order they came.
// Windows that straddle a change are left out, and so are runs of one window. `full` is set to
// the loudest window's level.
inline constexpr int silent_step = 99;
std::vector<int> volume_steps(const std::vector<std::int16_t>& stereo, std::size_t window,
                              double quiet, double& full);

}  // namespace sound_test

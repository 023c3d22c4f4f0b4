// The card's voice volume, mixer register 04h, applied to the music on its way to the speakers.
#pragma once

#include <cstdint>

#include "host/gain_queue.h"

namespace dmp {

// How long a change of the volume takes to glide in.
inline constexpr double voice_ramp_s = 0.002;

// The gain of one channel at `level` 0..15: 15 is full, each step below it 4 dB softer, as on
// the card, and 0 is silent. Level 1 is thus 56 dB down.
double voice_gain(int level);

// Both channels' gains for the register's value: high nibble the left, low the right.
host::StereoGain voice_gains(std::uint8_t reg);

// Follows the register: each block takes the register's value as read at its start, and a
// change glides to the new gain within `ramp_frames` so that a step does not click.
class VoiceVolume {
public:
    explicit VoiceVolume(int rate_hz) : ramp_(host::ramp_frames(rate_hz, voice_ramp_s)) {}

    // Scales `frames` interleaved stereo frames; high nibble of `reg` the left, low the right.
    void apply(float* stereo, int frames, std::uint8_t reg)
    {
        ramp_.apply(stereo, frames, voice_gains(reg));
    }

private:
    host::GainRamp ramp_;
};

}  // namespace dmp

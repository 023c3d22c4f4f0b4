// The card's voice volume, mixer register 04h, applied to the music on its way to the speakers.
#pragma once

#include <cstdint>

namespace dmp {

// The gain of one channel at `level` 0..15: 15 is full, each step below it 4 dB softer, as on
// the card, and 0 is silent. Level 1 is thus 56 dB down.
double voice_gain(int level);

// Follows the register: each block takes the register's value as read at its start, and a
// change glides to the new gain within `ramp_frames` so that a step does not click.
class VoiceVolume {
public:
    explicit VoiceVolume(int rate_hz);

    // Scales `frames` interleaved stereo frames; high nibble of `reg` the left, low the right.
    void apply(float* stereo, int frames, std::uint8_t reg);

private:
    int ramp_frames_;
    double left_ = 1, right_ = 1;
    bool started_ = false;
};

}  // namespace dmp

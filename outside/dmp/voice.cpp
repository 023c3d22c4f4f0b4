// The voice volume's curve.
#include "voice.h"

#include <cmath>

namespace dmp {

namespace {

// Turns each 4-bit level into a linear amplitude factor: level 14 gives 10^(-4/20), about 0.63,
// while level 0 skips the curve.
constexpr double step_db = 4.0;

}  // namespace

double voice_gain(int level)
{
    if (level <= 0) return 0.0;
    if (level >= 15) return 1.0;
    return std::pow(10.0, -step_db * (15 - level) / 20.0);
}

host::StereoGain voice_gains(std::uint8_t reg)
{
    return {voice_gain(reg >> 4), voice_gain(reg & 0x0F)};
}

}  // namespace dmp

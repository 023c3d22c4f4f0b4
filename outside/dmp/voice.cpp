// The voice volume's curve and its application, frame by frame.
#include "voice.h"

#include <cmath>

namespace dmp {

namespace {

constexpr double step_db = 4.0;
constexpr double ramp_s = 0.002;

}  // namespace

double voice_gain(int level)
{
    if (level <= 0) return 0.0;
    if (level >= 15) return 1.0;
    return std::pow(10.0, -step_db * (15 - level) / 20.0);
}

VoiceVolume::VoiceVolume(int rate_hz) : ramp_frames_(static_cast<int>(rate_hz * ramp_s) + 1) {}

void VoiceVolume::apply(float* stereo, int frames, std::uint8_t reg)
{
    const double left_target = voice_gain(reg >> 4);
    const double right_target = voice_gain(reg & 0x0F);
    // The very first block starts at the register's gain rather than gliding into it.
    if (!started_) {
        left_ = left_target;
        right_ = right_target;
        started_ = true;
    }
    const double left_start = left_, right_start = right_;
    for (int i = 0; i < frames; ++i) {
        if (i < ramp_frames_) {
            const double along = static_cast<double>(i + 1) / ramp_frames_;
            left_ = left_start + (left_target - left_start) * along;
            right_ = right_start + (right_target - right_start) * along;
        }
        stereo[2 * i] = static_cast<float>(stereo[2 * i] * left_);
        stereo[2 * i + 1] = static_cast<float>(stereo[2 * i + 1] * right_);
    }
}

}  // namespace dmp

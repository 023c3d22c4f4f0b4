/*
 * Turns frame numbers into whole-millisecond times and back; frames_by searches with frame_time_ns
 * itself, so the two agree at the very edge of a frame.
 */
#include "frames.h"

#include "host/timing.h"

namespace net {

std::int64_t frame_time_ns(std::int64_t k)
{
    return (host::retrace_start_ns(k) + ms_ns - 1) / ms_ns * ms_ns;
}

std::int64_t frames_by(std::int64_t t_ns)
{
    // The floating-point product is only a first guess, which the loops step to the last frame due
    // by t_ns.
    auto k = static_cast<std::int64_t>(static_cast<double>(t_ns) * host::retrace_rate_hz / 1e9);
    while (k > 0 && frame_time_ns(k) > t_ns) --k;
    while (frame_time_ns(k + 1) <= t_ns) ++k;
    return k;
}

}  // namespace net

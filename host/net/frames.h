// The lockstep's frames on a program's clock: frame k (1, 2, ...) is retrace k, and its inputs
// act at the first whole millisecond at or after the retrace's start, the same on both machines.
#pragma once

#include <cstdint>

namespace net {

inline constexpr std::int64_t ms_ns = 1'000'000;

// When frame k's inputs act, in nanoseconds on the program's clock.
std::int64_t frame_time_ns(std::int64_t k);

// How many frames' times have come by t.
std::int64_t frames_by(std::int64_t t_ns);

}  // namespace net

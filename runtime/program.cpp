// The time of day and the end of a program.
#include "host/program.h"
#include "host/host.h"
#include "host/timing.h"
#include "runtime/dos.h"

namespace dos {

Time time_of_day()
{
    // Counted in hundredths since midnight and wrapped at one day, so the hour stays within 0 to
    // 23; 4,530,125 comes out as 12:35:01.25.
    const auto hundredths = static_cast<std::uint32_t>(host::time_of_day_s() * 100.0) % 8'640'000u;
    return {static_cast<std::uint16_t>(hundredths / 360'000),
            static_cast<std::uint16_t>(hundredths / 6'000 % 60),
            static_cast<std::uint16_t>(hundredths / 100 % 60),
            static_cast<std::uint16_t>(hundredths % 100)};
}

void exit(int code)
{
    host::exit_program(code);
}

// The template in dos.h supplies a matching new and delete for T, so the object can pass through
// here as void*.
void* program_data(const std::type_info& type, void* (*make)(), void (*destroy)(void*))
{
    return host::detail::program_local(type, make, destroy);
}

}  // namespace dos

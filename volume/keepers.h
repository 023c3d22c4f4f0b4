// What mixstow and mixback share: the launch test, the port from parameter 2, and voice.vol.
#pragma once

#include <cstdio>

#include "protocol.h"
#include "runtime/dos.h"
#include "tarvo.h"

namespace keepers {

inline constexpr const char* voice_file = "voice.vol";

// Run-time error numbers of the file operations beyond the operating system's own codes.
inline constexpr int disk_read_error = 100;
inline constexpr int disk_write_error = 101;

// A program started by hand says where it belongs and does nothing else.
inline void refuse_unless_launched(int argc, char** argv)
{
    if (protocol::is_launch_token(argc, argv)) return;
    std::printf("This can only be run through Ruckon '97\n");
    Halt(0);
}

// The card's base port from characters 3 to 5 of parameter 2, or 0 when it names none.
inline integer take_basadd(int argc, char** argv)
{
    return protocol::port_option(argc, argv);
}

// A close that fails means the byte may not have reached the disk.
inline void close_or_fail(int f)
{
    if (dos::close(f) != 0) Run_Error(disk_write_error);
}

}  // namespace keepers

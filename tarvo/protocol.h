// The command-line protocol shared by every program of the system: the launch token and the port
// option. `run` writes it; ruckon, mixstow, mixback and intro.exe read it.
#pragma once

#include <cstdint>
#include <string_view>

namespace protocol {

// The fixed 4-character word by which a program knows that `run` started it.
inline constexpr std::string_view launch_token = "Rk97";

// Parameter 1 must be the token exactly: same length, same characters, same case.
inline bool is_launch_token(int argc, char** argv)
{
    return argc > 1 && std::string_view(argv[1]) == launch_token;
}

// Only characters 3 to 5 of parameter 2 count: "220", "240", "260" or "280" give that base port
// (hex); anything else, a shorter parameter or none leaves the port at 0.
inline std::int16_t port_option(int argc, char** argv)
{
    if (argc < 3) return 0;
    std::string_view param(argv[2]);
    if (param.size() < 5) return 0;
    std::string_view digits = param.substr(2, 3);
    if (digits == "220") return 0x220;
    if (digits == "240") return 0x240;
    if (digits == "260") return 0x260;
    if (digits == "280") return 0x280;
    return 0;
}

}  // namespace protocol

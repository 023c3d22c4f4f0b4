// DMP's command line: the module, the card's settings and the command to run while it plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dmp {

struct Options {
    std::string module;
    int card = 5;                // -c: 1 is a mono card; 2, 5 and the rest play stereo
    std::uint16_t port = 0x220;  // -p: the card's base port, whose mixer sets the voice volume
    int irq = 5;                 // -i, -d: taken and checked; the host's card needs neither
    int dma = 1;
    int rate_hz = 44100;  // -s: 16, 22, 32 or 44
    bool loop = false;    // -m: the module plays in an endless loop
    bool cubic = false;   // -x: cubic (4-tap) resampling instead of linear
    std::string command;  // -w: run through the command interpreter while playing

    bool mono() const { return card == 1; }
};

// The options, or nothing when the line holds an option DMP does not know, a bad value, a
// second module or no "-w"; `error` then says what was wrong.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

// A message of DMP's as it is written: "DMP: " and the message, in lines of at most 80 columns
// broken between words, the lines after the first indented under its text (a word longer than a
// line stays whole), each ending in a line feed.
std::string message_text(const std::string& message);

inline constexpr const char* usage_text =
    "usage: DMP MODULE [-cCARD] [-pPORT] [-iIRQ] [-dDMA] [-sRATE] [-m] [-x] \"-w COMMAND\"\n"
    "  -c1 mono card, -c2 .. -c9 stereo; -p220, -p240, -p260 or -p280;\n"
    "  -s16, -s22, -s32 or -s44 (kHz); -m loop for ever; -x cubic resampling";

}  // namespace dmp

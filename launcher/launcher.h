// run, the launcher: its state, and the steps it takes from the settings file to the last
// program it starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct Launcher {
    std::string cfgline;       // the first item of ruckon.cfg
    std::int16_t buttons = 0;  // from MouseReset; 0 when no driver answered
    int nosound = 0;           // 1 when the settings say there is no sound card
    std::string cardopt;       // the music player's options, each empty or " -..."
    std::string portopt;
    std::string irqopt;
    std::string dmaopt;
    std::string rateopt;
    double starttime = 0.0;  // time of day at the start of the pause, in seconds
    std::string playercmd;
};

// A run-time failure under the error trap: run takes the setup-missing exit.
struct RuntimeFailure {};

// The longest command line the command interpreter takes.
inline constexpr std::size_t max_command_line = 124;

// settings.cpp
// The first item of the bytes of ruckon.cfg, or nothing when they end before anything but
// blanks has been read.
std::optional<std::string> first_item(std::string_view bytes);
// ruckon.cfg's first item into cfgline; a RuntimeFailure when the file cannot be opened or
// read, or holds no item.
void read_settings(Launcher& l);
// Sets the option strings and nosound from cfgline; returns the report lines in order.
std::vector<std::string> sound_report(Launcher& l);

// mousereset.cpp: the mouse driver's reset; `count` gets its button count, or 0.
void MouseReset(std::int16_t& count);

// launch.cpp
// Polls `clock` (seconds since midnight) until half a second has passed, across midnight too,
// calling `idle` between readings.
void pause_half_second(Launcher& l, const std::function<double()>& clock,
                       const std::function<void()>& idle);
std::string intro_command();
std::string mixstow_command(const Launcher& l);
std::string player_command(const Launcher& l);
std::string mixback_command(const Launcher& l);
std::string game_command();
// Hands `line` to the command interpreter and waits for it; a RuntimeFailure when the line is
// longer than max_command_line.
void run_command(const std::string& line);
// The pause, the cleared screen and the commands of the sound or the no-sound path.
void launch_sequence(Launcher& l);

// escape.cpp: drops pending keys, then waits for a lone Esc (or the end of input).
void wait_for_escape();

}  // namespace launcher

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
    int failed = 0;  // the exit code of the first program of the launch that failed, or 0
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
// Hands `line` to the command interpreter and waits for it: its exit code. A RuntimeFailure when
// the line is longer than max_command_line.
int run_command(const std::string& line);
// run_command, with a failure kept in l.failed unless an earlier one is there.
int run_step(Launcher& l, const std::string& line);
// The pause, the cleared screen and the commands of the sound or the no-sound path.
void launch_sequence(Launcher& l);
// A note in the game folder, from mixstow's stow of the card's voice volume to mixback's
// give-back, naming the card (l.portopt): a launch killed outright between the two leaves it.
void note_give_back_due(const Launcher& l);
void give_back_done();
// The note a launch before this one left: the voice volume it stowed in voice.vol goes back to
// the card it names now, before anything else stows it, and the note goes.
void give_back_left_over();

// escape.cpp: drops pending keys, then waits for a lone Esc on the PC's keyboard, which the
// terminal feeds too.
void wait_for_escape();

}  // namespace launcher

// The launch sequence: the pause, the cleared screen, and the programs of the system started
// one after another through the command interpreter with the command lines that tie them
// together.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host/files.h"
#include "host/host.h"
#include "host/mixer.h"
#include "host/program.h"
#include "host/timing.h"
#include "launcher.h"
#include "protocol.h"
#include "screen.h"

namespace launcher {

namespace {

constexpr double seconds_per_day = 86400.0;
constexpr double pause_s = 0.5;

const std::string token(protocol::launch_token);

// The note of a give-back due: the card's port in hexadecimal, as ruckon.cfg's report names it.
constexpr const char* give_back_note = "mixback.due";
constexpr const char* voice_file = "voice.vol";

// The first bytes of a file of the game folder, or nothing when it cannot be read.
std::optional<std::string> head_of(const char* name, std::size_t most)
{
    const int fd = host::files::open_existing(name, host::files::Access::read);
    if (fd < 0) return std::nullopt;
    std::string bytes(most, '\0');
    const ssize_t got = read(fd, bytes.data(), most);
    host::files::close(fd);
    if (got < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

// Clock time from `from` to `to`; a reading below the start has passed midnight.
double clock_elapsed_s(double from, double to)
{
    const double elapsed = to - from;
    return elapsed < 0.0 ? elapsed + seconds_per_day : elapsed;
}

}  // namespace

void pause_half_second(Launcher& l, const std::function<double()>& clock,
                       const std::function<void()>& idle)
{
    l.starttime = clock();
    while (clock_elapsed_s(l.starttime, clock()) < pause_s) idle();
}

std::string intro_command()
{
    return "intro.exe " + token;
}

std::string mixstow_command(const Launcher& l)
{
    return "mixstow " + token + l.portopt;
}

std::string player_command(const Launcher& l)
{
    return "DMP MUSIC.S3M" + l.cardopt + l.portopt + l.irqopt + l.dmaopt + l.rateopt + " -m -x " +
           "\"" + "-w " + "ruckon" + " " + token + " " + l.portopt + "\"";
}

std::string mixback_command(const Launcher& l)
{
    return "mixback " + token + l.portopt;
}

std::string game_command()
{
    return "ruckon " + token;
}

int run_command(const std::string& line)
{
    if (line.size() > max_command_line) throw RuntimeFailure{};
    std::fflush(stdout);
    std::fflush(stderr);
    return host::exec(line);
}

int run_step(Launcher& l, const std::string& line)
{
    const int code = run_command(line);
    if (l.failed == 0) l.failed = code;
    return code;
}

// A signal that stopped a command ends the launch; what the launch took has been given back
// by then, and the terminal's modes come back on the way out.
void end_if_stopped()
{
    if (const int sig = host::stop_signal(); sig != 0) host::exit_program(128 + sig);
}

// The launch goes on past a program that failed, so that the voice volume goes back and the
// game's page stays for the player; it ends with that program's exit code (see run.cpp).
void note_give_back_due(const Launcher& l)
{
    // " -p220": the port's digits follow the option's letter.
    if (l.portopt.size() < 3) return;
    // A folder that cannot take the note leaves the launch as it was without one.
    host::files::replace(give_back_note, l.portopt.substr(3) + "\r\n");
}

void give_back_done()
{
    unlink(give_back_note);
}

void give_back_left_over()
{
    const std::optional<std::string> note = head_of(give_back_note, 8);
    if (!note) return;
    const std::optional<std::string> stowed = head_of(voice_file, 1);
    // Only a card the note names as the launcher's report does: 220, 240, 260 or 280.
    const unsigned long port = std::strtoul(note->c_str(), nullptr, 16);
    volatile std::uint8_t* registers =
        port <= 0xFFFF ? host::mixer_registers(static_cast<std::uint16_t>(port)) : nullptr;
    if (registers && stowed && stowed->size() == 1)
        registers[host::mixer_voice_volume] = static_cast<std::uint8_t>((*stowed)[0]);
    give_back_done();
}

void launch_sequence(Launcher& l)
{
    pause_half_second(l, host::time_of_day_s, host::input_poll);
    screen::clear();
    run_step(l, intro_command());
    end_if_stopped();
    if (l.nosound == 0) {
        const int stowed = run_step(l, mixstow_command(l));
        end_if_stopped();
        // From here until mixback has run the card may hold the game's volume.
        if (stowed == 0) note_give_back_due(l);
        l.playercmd = player_command(l);
        run_step(l, l.playercmd);
        // The game set the voice volume to full: it goes back however the player ended.
        run_step(l, mixback_command(l));
        give_back_done();
        end_if_stopped();
    }
    if (l.nosound == 1) {
        run_step(l, game_command());
        end_if_stopped();
        wait_for_escape();
    }
}

}  // namespace launcher

// The launch sequence: the pause, the cleared screen, and the programs of the system started
// one after another through the command interpreter with the command lines that tie them
// together.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/host.h"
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

void run_command(const std::string& line)
{
    if (line.size() > max_command_line) throw RuntimeFailure{};
    std::fflush(stdout);
    std::fflush(stderr);
    host::exec(line);
}

// A signal that stopped a command ends the launch; what the launch took has been given back
// by then, and the terminal's modes come back on the way out.
void end_if_stopped()
{
    if (const int sig = host::stop_signal(); sig != 0) host::exit_program(128 + sig);
}

void launch_sequence(Launcher& l)
{
    pause_half_second(l, host::time_of_day_s, host::input_poll);
    screen::clear();
    run_command(intro_command());
    end_if_stopped();
    if (l.nosound == 0) {
        run_command(mixstow_command(l));
        end_if_stopped();
        l.playercmd = player_command(l);
        run_command(l.playercmd);
        // The game set the voice volume to full: it goes back however the player ended.
        run_command(mixback_command(l));
        end_if_stopped();
    }
    if (l.nosound == 1) {
        run_command(game_command());
        end_if_stopped();
        wait_for_escape();
    }
}

}  // namespace launcher

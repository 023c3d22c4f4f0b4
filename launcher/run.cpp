// run, the program the user starts: the title bar, the settings left by SETUP, the mouse
// check, the sound report, and then every other program of the system.
#include <cstdio>
#include <string>

#include "host/files.h"
#include "host/host.h"
#include "host/messages.h"
#include "host/program.h"
#include "host/settings.h"
#include "launcher.h"
#include "pc/entries.h"
#include "screen.h"

namespace {

using namespace launcher;

constexpr std::size_t title_width = 80;

// " Ruckon '97 Startup" in columns 1 to 19, the maker's notice in columns 47 to 79.
std::string title_bar()
{
    const std::string title = " Ruckon '97 Startup";
    const std::string notice = "Built 1997 by The Ruckon '97 Team";
    std::string bar = title;
    bar.append(title_width - 1 - title.size() - notice.size(), ' ');
    return bar + notice + " ";
}

void start_screen()
{
    screen::colours(screen::light_green, screen::black);
    screen::clear();
    screen::cursor(14, 15);
    screen::colours(screen::bright_white, screen::blue);
    screen::text(title_bar());
    // The colours change before the bar's line break, so that a scrolling terminal does not
    // paint the next row blue.
    screen::colours(screen::light_green, screen::black);
    screen::line("");
    screen::line("");
}

[[noreturn]] void setup_missing_exit()
{
    screen::colours(screen::light_red, screen::black);
    // In the installed game SETUP is reached through the game's command.
    screen::line(host::settings::values().installed.empty() ? "Run SETUP first!"
                                                            : "Run ruckon97 --setup first!");
    screen::text_colour(screen::light_grey);
    host::exit_program(0);
}

[[noreturn]] void no_mouse_exit()
{
    screen::text_colour(screen::light_red);
    screen::line("No mouse driver installed!");
    screen::text_colour(screen::light_grey);
    host::exit_program(0);
}

[[noreturn]] void already_running_exit()
{
    screen::text_colour(screen::light_red);
    screen::line("Ruckon '97 is already running in this folder!");
    screen::text_colour(screen::light_grey);
    host::exit_program(0);
}

void take_the_folder()
{
    // Held from the start of the launch to its end, so that a second launch in the same game
    // folder cannot take the mixer's saved volume or the hall of fame from under the first. The
    // lock goes with the program, and with the process, so a killed launch leaves no obstacle.
    bool busy = false;
    std::string refused;
    host::program_local<host::files::Lock>() = host::files::try_lock_launch(busy, refused);
    if (!refused.empty()) {
        host::write_stream(host::Stream::error, refused + "\n");
        host::exit_program(2);
    }
    if (busy) already_running_exit();
    // Held, so the launch before this one in the folder has ended, however it ended.
    if (host::program_local<host::files::Lock>().held()) give_back_left_over();
}

void check_mouse(Launcher& l)
{
    MouseReset(l.buttons);
    if (l.buttons == 0) no_mouse_exit();
    screen::line("Mouse driver installed");
    screen::line("");
}

}  // namespace

int pc::run_main(int, char**)
{
    host::boot("run");
    Launcher l;
    start_screen();
    take_the_folder();
    // The error trap: from here on every run-time failure ends in the setup-missing exit.
    try {
        read_settings(l);
        check_mouse(l);
        for (const std::string& report : sound_report(l)) screen::line(report);
        launch_sequence(l);
    } catch (const RuntimeFailure&) {
        setup_missing_exit();
    }
    // A program of the launch that failed (the game on two machines that lost the other, an
    // output that could not be written) gives the launch its exit code.
    host::exit_program(l.failed);
}

// run's text screen in the terminal, and on the PC's text screen for the window and the shots.
#include "screen.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/console.h"
#include "host/program.h"
#include "host/terminal.h"
#include "host/video.h"

namespace launcher::screen {

namespace {

struct ScreenState {
    int foreground = light_grey;
    int background = black;
};

ScreenState& state()
{
    return host::program_local<ScreenState>();
}

void write_out(std::string_view chars)
{
    std::fwrite(chars.data(), 1, chars.size(), stdout);
}

std::uint8_t attribute()
{
    const ScreenState& s = state();
    return static_cast<std::uint8_t>(s.background << 4 | s.foreground);
}

std::string current_attribute()
{
    return host::terminal::ansi_attribute(attribute());
}

// Standard output keeps what it has always had; the PC's text screen gets the same text, for the
// window and the headless host's shots.
void write_text(std::string_view chars)
{
    write_out(chars);
    host::console::write(chars, attribute());
}

}  // namespace

void colours(int foreground, int background)
{
    ScreenState& s = state();
    s.foreground = foreground;
    s.background = background;
    if (host::terminal::is_tty()) write_out(current_attribute());
}

void text_colour(int foreground)
{
    colours(foreground, state().background);
}

// The erase takes the current background, as the BIOS scroll fills with the attribute.
void clear()
{
    if (host::terminal::is_tty()) write_out("\x1b[2J\x1b[H");
    host::console::clear(attribute());
    host::console::show();
}

void cursor(int start_line, int end_line)
{
    std::fflush(stdout);
    host::terminal::cursor_shape(start_line, end_line);
    host::bios::set_cursor_shape(start_line, end_line);
}

void text(std::string_view chars)
{
    write_text(chars);
}

void line(std::string_view chars)
{
    write_text(chars);
    write_text("\n");
    std::fflush(stdout);
}

}  // namespace launcher::screen

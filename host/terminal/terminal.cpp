// The text screen drawn into the terminal, through the DAC where the terminal has 24-bit colour.
#include "host/terminal.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/console.h"
#include "host/cp437.h"
#include "host/dac.h"
#include "host/device_reset.h"
#include "host/keyboard.h"
#include "host/presenter.h"
#include "host/program.h"
#include "host/settings.h"
#include "host/timing.h"
#include "host/video.h"

namespace host::terminal {

namespace {

// The terminal shows the text screen: it is one, and the window was not asked for instead.
bool shown_here()
{
    const settings::Values& v = settings::values();
    return is_tty() && (v.headless || v.text != settings::Text::window);
}
// ANSI colour numbers of the 16 text colours (ANSI counts red as 1, the PC blue as 1).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct TerminalState {
    bool drawn = false;  // the text screen has been drawn since the last mode set
    // What each running program's parent had when it started it, innermost last.
    struct Parent {
        bool text_written = false;  // the parent's text-written flag
        unsigned mode_sets = 0;
        bool shape_changed = false;  // the parent had changed the cursor's shape
    };
    std::vector<Parent> parents;
};

// The cursor's shape was changed; read by the signal handler.
volatile std::sig_atomic_t shape_changed = 0;

TerminalState& state()
{
    static TerminalState s;
    return s;
}

std::string truecolor_attribute(std::uint8_t attr)
{
    const Dac& d = dac();
    const auto& fg = d.rgb[text_colour_entry[attr & 15]];
    const auto& bg = d.rgb[text_colour_entry[(attr >> 4) & 7]];
    char buf[64];
    std::snprintf(buf, sizeof buf, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", dac_to_8bit(fg[0]),
                  dac_to_8bit(fg[1]), dac_to_8bit(fg[2]), dac_to_8bit(bg[0]), dac_to_8bit(bg[1]),
                  dac_to_8bit(bg[2]));
    return buf;
}

using Page = std::array<TextCell, text_columns * text_rows>;

int last_written_row(const Page& page)
{
    for (int row = text_rows - 1; row >= 0; --row)
        for (int col = 0; col < text_columns; ++col)
            if (page[row * text_columns + col].chr != ' ' &&
                page[row * text_columns + col].chr != 0)
                return row;
    return -1;
}

void write_out(const std::string& s)
{
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

// The rows down to the last that holds text, each drawn in full.
void draw_colour_page()
{
    const Video& v = video();
    const bool through_dac = has_truecolor();
    std::string out = "\x1b[?25l\x1b[H";
    const int rows = last_written_row(v.text) + 1;
    for (int row = 0; row < rows; ++row) {
        int attr = -1;
        for (int col = 0; col < text_columns; ++col) {
            const TextCell& cell = v.text[row * text_columns + col];
            if (cell.attr != attr) {
                attr = cell.attr;
                out += through_dac ? truecolor_attribute(cell.attr) : ansi_attribute(cell.attr);
            }
            out += cp437_to_utf8(cell.chr);
        }
        out += "\x1b[0m\r\n";
    }
    write_out(out);
    state().drawn = true;
}

}  // namespace

bool is_tty()
{
    static const bool tty = isatty(STDOUT_FILENO) == 1;
    return tty;
}

bool has_truecolor()
{
    const char* colorterm = std::getenv("COLORTERM");
    return colorterm &&
           (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

std::string ansi_attribute(std::uint8_t attr)
{
    const int fg = attr & 15;
    const int bg = (attr >> 4) & 7;
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[0;%d;%dm", (fg & 8 ? 90 : 30) + ansi_colour[fg & 7],
                  40 + ansi_colour[bg]);
    return buf;
}

void mode_set(std::uint8_t mode)
{
    state().drawn = false;
    if (mode == 3 && shown_here()) write_out("\x1b[0m\x1b[2J\x1b[H");
}

void present()
{
    if (video().mode != 3 || !video().text_written || video().text_on_stdout || !shown_here())
        return;
    draw_colour_page();
}

void finish()
{
    const Video& v = video();
    if (v.mode != 3 || !v.text_written || v.text_on_stdout) return;
    if (!is_tty()) {
        // Plain lines without trailing blanks, so that logs and tests read them as text.
        const Page& page = console::page_for_output();
        std::string out;
        for (int row = 0; row <= last_written_row(page); ++row) {
            std::string line;
            for (int col = 0; col < text_columns; ++col)
                line += cp437_to_utf8(page[row * text_columns + col].chr);
            line.erase(line.find_last_not_of(' ') + 1);
            out += line + "\n";
        }
        write_out(out);
        return;
    }
    if (!shown_here()) return;
    draw_colour_page();
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", v.cursor_row + 1, v.cursor_column + 1);
    write_out(buf);
}

void restore()
{
    if (!is_tty()) return;
    write_out(shape_changed ? "\x1b[0m\x1b[?25h\x1b[0 q" : "\x1b[0m\x1b[?25h");
    shape_changed = 0;
}

namespace {

// A program's text goes to the terminal when it ends only if it wrote it itself; whether it
// changed the cursor's shape is its own too, for its restore().
void entering_program()
{
    Video& v = video();
    state().parents.push_back({v.text_written, v.mode_sets, shape_changed != 0});
    v.text_written = false;
    shape_changed = 0;
}

void left_program()
{
    TerminalState& s = state();
    if (s.parents.empty()) return;
    const TerminalState::Parent parent = s.parents.back();
    s.parents.pop_back();
    Video& v = video();
    // What the parent wrote is no longer what the screen shows once the child has drawn on it.
    // The first program's screen stays as it left it, for the PC's end (a page left in the
    // window).
    const bool drawn_over = v.text_written || v.mode_sets != parent.mode_sets;
    if (!s.parents.empty()) v.text_written = drawn_over ? false : parent.text_written;
    shape_changed = parent.shape_changed ? 1 : 0;
}

void leaving_program(bool by_signal)
{
    if (!by_signal) finish();
    restore();
}

const OnProgram program_observer{ProgramEvents{.leaving = leaving_program,
                                               .entering = entering_program,
                                               .left = left_program,
                                               .stopped_by_signal = restore_from_signal}};
const OnModeSet mode_observer{mode_set};
const DeviceReset terminal_reset{[] { state().parents.clear(); }};
const OnRetrace retrace_observer{RetraceStep::text_screen, present};

}  // namespace

const bool registered = true;

void restore_from_signal()
{
    static const char reset[] = "\x1b[0m\x1b[?25h";
    static const char default_shape[] = "\x1b[0 q";
    if (isatty(STDOUT_FILENO) != 1) return;
    ssize_t written = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
    if (shape_changed) written = ::write(STDOUT_FILENO, default_shape, sizeof default_shape - 1);
    (void)written;
}

void cursor_shape(int start_line, int end_line)
{
    if (!is_tty()) return;
    constexpr int underline_from_line = 12;
    // DECSCUSR 3 and 1: the blinking underline and block, as the PC's cursor blinks.
    write_out(start_line >= underline_from_line && end_line >= start_line ? "\x1b[?25h\x1b[3 q"
                                                                          : "\x1b[?25h\x1b[1 q");
    shape_changed = 1;
}

}  // namespace host::terminal

// The text screen written as a terminal: the programs' pages in the window.
#include "host/console.h"

#include "host/frontend.h"
#include "host/keyboard.h"
#include "host/timing.h"
#include "host/video.h"

namespace host::console {

namespace {

// A line written to its last column: the next character starts the next line.
struct ConsoleState {
    bool wrap_pending = false;
};

ConsoleState& state()
{
    static ConsoleState s;
    return s;
}

void next_line()
{
    Video& v = video();
    v.cursor_column = 0;
    if (v.cursor_row < text_rows - 1) {
        ++v.cursor_row;
        return;
    }
    // Scrolled up; the new bottom line takes the attribute of the cell the cursor was on.
    const std::uint8_t attr = v.text[std::size_t((text_rows - 1) * text_columns)].attr;
    std::copy(v.text.begin() + text_columns, v.text.end(), v.text.begin());
    std::fill(v.text.end() - text_columns, v.text.end(), TextCell{' ', attr});
}

}  // namespace

bool in_window()
{
    return frontend().shows_text();
}

void write(std::string_view chars, std::uint8_t attr)
{
    Video& v = video();
    ConsoleState& s = state();
    for (const char c : chars) {
        if (c == '\n') {
            s.wrap_pending = false;
            next_line();
            continue;
        }
        if (c == '\r') {
            s.wrap_pending = false;
            v.cursor_column = 0;
            continue;
        }
        if (s.wrap_pending) {
            s.wrap_pending = false;
            next_line();
        }
        v.text[std::size_t(v.cursor_row * text_columns + v.cursor_column)] =
            TextCell{static_cast<std::uint8_t>(c), attr};
        v.text_written = true;
        v.text_on_stdout = true;
        if (v.cursor_column == text_columns - 1)
            s.wrap_pending = true;
        else
            ++v.cursor_column;
    }
}

void clear(std::uint8_t attr)
{
    Video& v = video();
    v.text.fill(TextCell{' ', attr});
    v.cursor_column = 0;
    v.cursor_row = 0;
    v.text_written = false;
    state().wrap_pending = false;
}

void show()
{
    frontend().present();
}

std::uint8_t wait_key()
{
    // The screen is shown while a key is awaited, even with nothing written on it.
    video().text_written = true;
    frontend().present();
    return bios::read_key().scan;
}

void drop_keys()
{
    keyboard().queue.clear();
}

}  // namespace host::console

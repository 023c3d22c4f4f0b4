// The text screen written as a terminal: the programs' pages in the window.
#include "host/console.h"

#include <optional>

#include "host/frontend.h"
#include "host/keyboard.h"
#include "host/messages.h"
#include "host/timing.h"
#include "host/video.h"

namespace host::console {

namespace {

using Page = std::array<TextCell, text_columns * text_rows>;

struct ConsoleState {
    // A line written to its last column: the next character starts the next line.
    bool wrap_pending = false;
    // A page a program drew itself, as it was when the streams' text was first shown over it,
    // and the mode set it belongs to: what the program's end writes to standard output.
    std::optional<Page> drawn;
    unsigned drawn_at = 0;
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

// Teletype output at the cursor; true when a character was put on the screen.
bool put(std::string_view chars, std::uint8_t attr)
{
    bool put_one = false;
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
        put_one = true;
        if (v.cursor_column == text_columns - 1)
            s.wrap_pending = true;
        else
            ++v.cursor_column;
    }
    return put_one;
}

bool drawn_page_kept()
{
    const ConsoleState& s = state();
    return s.drawn && s.drawn_at == video().mode_sets;
}

// What the programs write to standard output and standard error, on the text screen in the
// window as a PC's console shows both, in DOS's light grey; a picture in mode 19 shows none of
// it. The streams have the text already: a page that holds only such text is not written to
// standard output again at the program's end, and a page the program drew itself is written
// there as it was drawn, without the streams' lines.
void show_stream_text(std::string_view text)
{
    constexpr std::uint8_t light_grey = 0x07;
    Frontend* fe = frontend_if_any();
    Video& v = video();
    if (!fe || !fe->shows_text() || v.mode == 19) return;
    const bool drawn_unsaid = v.text_written && !v.text_on_stdout;
    if (drawn_unsaid && !drawn_page_kept()) {
        state().drawn = v.text;
        state().drawn_at = v.mode_sets;
    }
    if (put(text, light_grey) && !drawn_unsaid) v.text_on_stdout = true;
}

const struct StreamsShown {
    StreamsShown() { show_streams_by(show_stream_text); }
} streams_shown;

}  // namespace

bool in_window()
{
    return frontend().shows_text();
}

void write(std::string_view chars, std::uint8_t attr)
{
    if (put(chars, attr)) video().text_on_stdout = true;
}

const std::array<TextCell, text_columns * text_rows>& page_for_output()
{
    return drawn_page_kept() ? *state().drawn : video().text;
}

void clear(std::uint8_t attr)
{
    Video& v = video();
    v.text.fill(TextCell{' ', attr});
    v.cursor_column = 0;
    v.cursor_row = 0;
    v.text_written = false;
    state().wrap_pending = false;
    state().drawn.reset();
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

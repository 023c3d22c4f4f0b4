// SETUP in the terminal, or on the text screen in the window: one page per setting, the choice
// moved with the arrow keys and taken with Enter; Esc goes back a page, or leaves from the first.
#include "menu.h"

#include <cstdio>
#include <string>

#include <vector>

#include "host/console.h"
#include "host/terminal.h"
#include "host/tty_keys.h"
#include "host/video.h"
#include "scancodes.h"
#include "settings.h"

namespace setup {

namespace {

using host::tty_keys::Key;

constexpr std::uint8_t title_attr = 0x1F;     // bright white on blue
constexpr std::uint8_t text_attr = 0x07;      // light grey on black
constexpr std::uint8_t chosen_attr = 0x0F;    // bright white on black
constexpr std::uint8_t question_attr = 0x0A;  // light green on black
constexpr std::uint8_t cursor_attr = 0x70;    // black on light grey
constexpr std::uint8_t later_attr = 0x08;     // dark grey on black

std::string attr(std::uint8_t a)
{
    return host::terminal::ansi_attribute(a);
}

std::string padded(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

std::string title_bar()
{
    const std::string title = " Ruckon '97 Setup";
    const std::string notice = "(C) 1997 The Ruckon '97 Team ";
    return title + std::string(80 - title.size() - notice.size(), ' ') + notice;
}

std::size_t index_of(const Setting& setting, char chr)
{
    for (std::size_t i = 0; i < setting.options.size(); ++i)
        if (setting.options[i].chr == chr) return i;
    return 0;
}

// A page as the terminal is written: text, and the attribute that the text after it takes.
struct Part {
    bool is_attr;
    std::uint8_t attr;
    std::string text;
};

class Page {
public:
    Page& operator<<(std::uint8_t a)
    {
        parts_.push_back(Part{true, a, {}});
        return *this;
    }
    Page& operator<<(std::string text)
    {
        parts_.push_back(Part{false, 0, std::move(text)});
        return *this;
    }
    const std::vector<Part>& parts() const { return parts_; }

private:
    std::vector<Part> parts_;
};

// The settings so far, then the current page's question and its choices.
Page page_of(const std::string& item, std::size_t page, std::size_t cursor)
{
    const auto& table = settings();
    Page out;
    out << title_attr << title_bar() << text_attr << "\n\n";
    const bool without_card = item[0] == no_card;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Setting& s = table[i];
        const std::size_t shown = i == page ? cursor : index_of(s, item[i]);
        const bool unused = i > page || (without_card && i > 0);
        out << (unused ? later_attr : chosen_attr)
            << "  " + padded(s.label, 18) +
                   (without_card && i > 0 ? "not used" : s.options[shown].name) + "\n";
    }
    out << "\n"
        << question_attr << std::string("  ") + table[page].question + ":" << text_attr << "\n\n";
    for (std::size_t k = 0; k < table[page].options.size(); ++k)
        out << "     " << (k == cursor ? cursor_attr : text_attr)
            << " " + padded(table[page].options[k].name, 20) << text_attr << "\n";
    out << std::string("\n  Up/Down choose, Enter takes the choice, Esc ") +
               (page == 0 ? "leaves without saving" : "goes back") + "\n";
    return out;
}

void draw(const std::string& item, std::size_t page, std::size_t cursor)
{
    std::string out = attr(text_attr) + "\x1b[2J\x1b[H";
    const Page shown = page_of(item, page, cursor);
    for (const Part& p : shown.parts()) out += p.is_attr ? attr(p.attr) : p.text;
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

// The same page on the PC's text screen in the window, the cursor hidden.
void draw_in_window(const std::string& item, std::size_t page, std::size_t cursor)
{
    host::console::clear(text_attr);
    host::bios::set_cursor_shape(0x20, 0);
    std::uint8_t a = text_attr;
    const Page shown = page_of(item, page, cursor);
    for (const Part& p : shown.parts()) {
        if (p.is_attr)
            a = p.attr;
        else
            host::console::write(p.text, a);
    }
}

// The key typed into the window, as the terminal's keys are told apart.
Key window_key()
{
    switch (host::console::wait_key()) {
        case scancode::esc:
            return Key::escape;
        case scancode::enter:
            return Key::enter;
        case scancode::up:
            return Key::up;
        case scancode::down:
            return Key::down;
        case scancode::left:
            return Key::left;
        case scancode::right:
            return Key::right;
        default:
            return Key::other;
    }
}

}  // namespace

bool choose_settings(std::string& item, bool in_window)
{
    const auto& table = settings();
    if (!in_window) {
        std::fputs("\x1b[?25l", stdout);
        host::tty_keys::enter_raw();
    } else {
        host::console::drop_keys();
    }
    std::size_t page = 0;
    std::size_t cursor = index_of(table[0], item[0]);
    bool saved = false;
    for (bool done = false; !done;) {
        bool end_of_input = false;
        std::vector<Key> keys;
        if (in_window) {
            draw_in_window(item, page, cursor);
            keys.push_back(window_key());
        } else {
            draw(item, page, cursor);
            keys = host::tty_keys::read_keys(end_of_input);
        }
        for (Key key : keys) {
            const std::size_t count = table[page].options.size();
            if (key == Key::up) cursor = (cursor + count - 1) % count;
            if (key == Key::down) cursor = (cursor + 1) % count;
            if (key == Key::enter) {
                item[page] = table[page].options[cursor].chr;
                const bool last = page + 1 == table.size() || item[0] == no_card;
                if (last) {
                    saved = done = true;
                    break;
                }
                ++page;
                cursor = index_of(table[page], item[page]);
            }
            if (key == Key::escape) {
                if (page == 0) {
                    done = true;
                    break;
                }
                --page;
                cursor = index_of(table[page], item[page]);
            }
        }
        if (end_of_input) done = true;
    }
    if (in_window) {
        host::console::clear(text_attr);
        return saved;
    }
    host::tty_keys::leave_raw();
    std::fputs((attr(text_attr) + "\x1b[2J\x1b[H").c_str(), stdout);
    host::terminal::restore();
    return saved;
}

}  // namespace setup

// SETUP in the terminal: one page per setting, the choice moved with the arrow keys and taken
// with Enter; Esc goes back a page, or leaves from the first.
#include "menu.h"

#include <cstdio>
#include <string>

#include "host/terminal.h"
#include "host/tty_keys.h"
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

// The settings so far, then the current page's question and its choices.
void draw(const std::string& item, std::size_t page, std::size_t cursor)
{
    const auto& table = settings();
    std::string out = attr(text_attr) + "\x1b[2J\x1b[H" + attr(title_attr) + title_bar() +
                      attr(text_attr) + "\n\n";
    const bool without_card = item[0] == no_card;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Setting& s = table[i];
        const std::size_t shown = i == page ? cursor : index_of(s, item[i]);
        const bool unused = i > page || (without_card && i > 0);
        out += attr(unused ? later_attr : chosen_attr) + "  " + padded(s.label, 18) +
               (without_card && i > 0 ? "not used" : s.options[shown].name) + "\n";
    }
    out +=
        "\n" + attr(question_attr) + "  " + table[page].question + ":" + attr(text_attr) + "\n\n";
    for (std::size_t k = 0; k < table[page].options.size(); ++k)
        out += "     " + attr(k == cursor ? cursor_attr : text_attr) + " " +
               padded(table[page].options[k].name, 20) + attr(text_attr) + "\n";
    out += std::string("\n  Up/Down choose, Enter takes the choice, Esc ") +
           (page == 0 ? "leaves without saving" : "goes back") + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

bool choose_settings(std::string& item)
{
    const auto& table = settings();
    std::fputs("\x1b[?25l", stdout);
    host::tty_keys::enter_raw();
    std::size_t page = 0;
    std::size_t cursor = index_of(table[0], item[0]);
    bool saved = false;
    for (bool done = false; !done;) {
        draw(item, page, cursor);
        bool end_of_input = false;
        for (Key key : host::tty_keys::read_keys(end_of_input)) {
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
    host::tty_keys::leave_raw();
    std::fputs((attr(text_attr) + "\x1b[2J\x1b[H").c_str(), stdout);
    host::terminal::restore();
    return saved;
}

}  // namespace setup

// The on-screen keyboard: which key the D-pad lands on, what the pad's buttons type through the
// port and the BIOS queue, and its drawing over the picture, outside the screen's memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/onscreen_keyboard.h"
#include "host/presenter.h"
#include "host/video.h"
#include "scancodes.h"
#include "tarvo.h"

namespace {

using host::OnScreenKeyboard;

TEST(OnScreenKeyboardTest, TheDpadMovesAlongRowsAndKeepsItsColumnAcrossWideKeys)
{
    struct Case {
        const char* moves;  // l r u d
        const char* label;
    };
    const Case cases[] = {
        {"", "Q"},          {"rr", "E"},        {"rrd", "D"},
        {"rrdd", "C"},      {"rrddd", "Space"},  // the wide key under column 2
        {"rrdddu", "C"},                         // and back to the column it came from
        {"rrddddd", "E"},                   // down past the last row wraps to the top, same column
        {"l", "\x8F"},                      // left of Q wraps to the row's end: Å
        {"u", "1"},         {"uu", "Esc"},  // up from the top row wraps to the bottom
        {"dd", "Z"},        {"ddl", "\x1B"},  // backspace, two columns wide
        {"ddlu", "\x99"},                     // above its first column: Ö
        {"dddrr", "Enter"},                   // Esc, Space, Enter
        {"dddrrr", "Esc"},
    };
    for (const Case& c : cases) {
        OnScreenKeyboard k;
        k.show(true);
        for (const char* m = c.moves; *m; ++m)
            k.move(*m == 'l' ? -1 : *m == 'r' ? 1 : 0, *m == 'u' ? -1 : *m == 'd' ? 1 : 0);
        EXPECT_STREQ(k.chosen().label, c.label) << "moves '" << c.moves << "'";
    }
}

// Every key types a character the game's name entry or menus take, on the key at its place.
TEST(OnScreenKeyboardTest, EveryKeyHasAPlaceOnTheGridAndAScanCode)
{
    for (int row = 0; row < host::osk_rows; ++row) {
        int count = 0;
        const host::OnScreenKey* keys = OnScreenKeyboard::row_keys(row, count);
        int column = 0;
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(keys[k].column, column) << "row " << row << " key " << keys[k].label;
            EXPECT_NE(keys[k].scan, 0) << keys[k].label;
            column += keys[k].span;
        }
        EXPECT_EQ(column, host::osk_columns) << "row " << row << " fills the grid";
    }
}

TEST(OnScreenKeyboardTest, PadButtonsTypeThroughThePortAndTheBiosQueue)
{
    using host::osk_button_a;
    using host::osk_button_b;
    using host::osk_button_y;
    OnScreenKeyboard k;
    // Hidden, it takes only Y: A and the D-pad stay the pad's own keys.
    EXPECT_FALSE(k.pad_button(osk_button_a, true, false));
    EXPECT_FALSE(k.pad_button(host::osk_button_down, true, false));
    EXPECT_FALSE(k.pad_button(osk_button_y, true, true)) << "Y bound to a key is that key";
    EXPECT_TRUE(k.pad_button(osk_button_y, true, false));
    EXPECT_TRUE(k.shown());
    EXPECT_TRUE(k.pad_button(osk_button_y, false, false));
    EXPECT_TRUE(k.shown()) << "Y's release leaves it shown";
    EXPECT_FALSE(k.pad_button(6, true, false)) << "Start stays the pad's";

    // Down to A, then across to Ä: their make codes, then the break codes, and the characters.
    EXPECT_TRUE(k.pad_button(host::osk_button_down, true, false));
    EXPECT_TRUE(k.pad_button(host::osk_button_down, false, false));
    k.pad_button(osk_button_a, true, false);
    EXPECT_EQ(host::read_data_port(), scancode::a);
    k.pad_button(osk_button_a, false, false);
    EXPECT_EQ(host::read_data_port(), scancode::a + 0x80);
    k.pad_button(host::osk_button_left, true, false);
    k.pad_button(osk_button_a, true, false);
    EXPECT_EQ(host::read_data_port(), scancode::apostrophe);
    // B hides it and lets go of the key A still holds.
    EXPECT_TRUE(k.pad_button(osk_button_b, true, false));
    EXPECT_FALSE(k.shown());
    EXPECT_EQ(host::read_data_port(), scancode::apostrophe + 0x80);
    EXPECT_FALSE(k.pad_button(osk_button_a, false, false));

    ASSERT_TRUE(host::bios::key_available());
    host::Keystroke typed = host::bios::read_key();
    EXPECT_EQ(typed.chr, 'a');
    EXPECT_EQ(typed.scan, scancode::a);
    typed = host::bios::read_key();
    EXPECT_EQ(typed.chr, 0x84) << "ä, which the name entry takes as Ä";
    EXPECT_EQ(typed.scan, scancode::apostrophe);
    EXPECT_FALSE(host::bios::key_available());

    // A key let go of by the window (its focus went away) is not let go of again.
    k.pad_button(osk_button_y, true, false);
    k.pad_button(osk_button_a, true, false);
    EXPECT_EQ(host::read_data_port(), scancode::apostrophe);
    host::release_all_keys();
    EXPECT_EQ(host::read_data_port(), scancode::apostrophe + 0x80);
    k.pad_button(osk_button_a, false, false);
    EXPECT_TRUE(host::keyboard().waiting.empty()) << "no second break code waits";
    EXPECT_TRUE(host::keyboard().port_read) << "no second break code came into the port";
    k.show(false);
}

// Enter ends a name: the keyboard goes as A lets go of it, so the table that follows the name
// entry shows whole, and A is the pad's own key again.
TEST(OnScreenKeyboardTest, EnterTypedOnItHidesItAsAGoesUp)
{
    using host::osk_button_a;
    OnScreenKeyboard k;
    k.show(true);
    k.move(0, -1);  // 1, on the top row
    k.pad_button(osk_button_a, true, false);
    EXPECT_TRUE(k.pad_button(osk_button_a, false, false));
    EXPECT_TRUE(k.shown()) << "a key other than Enter leaves it shown";
    k.move(0, 4);
    k.move(2, 0);  // Esc, Space, Enter
    ASSERT_STREQ(k.chosen().label, "Enter");
    k.pad_button(osk_button_a, true, false);
    EXPECT_TRUE(k.shown()) << "it stays while A holds Enter down";
    EXPECT_EQ(host::read_data_port(), scancode::digit_1);
    EXPECT_EQ(host::read_data_port(), scancode::digit_1 + 0x80);
    EXPECT_EQ(host::read_data_port(), scancode::enter);
    EXPECT_TRUE(k.pad_button(osk_button_a, false, false)) << "A's release is the keyboard's";
    EXPECT_FALSE(k.shown());
    EXPECT_EQ(host::read_data_port(), scancode::enter + 0x80);
    EXPECT_FALSE(k.pad_button(osk_button_a, true, false)) << "hidden, A is the pad's own";
    EXPECT_FALSE(k.pad_button(osk_button_a, false, false));

    ASSERT_TRUE(host::bios::key_available());
    EXPECT_EQ(host::bios::read_key().chr, '1');
    ASSERT_TRUE(host::bios::key_available());
    EXPECT_EQ(host::bios::read_key().chr, 13);
    EXPECT_FALSE(host::bios::key_available());
}

// A key's label as drawn: one string a row of the face, '#' for the label's colour.
std::vector<std::string> label_of(const OnScreenKeyboard& k, const char* label)
{
    for (int row = 0; row < host::osk_rows; ++row) {
        int count = 0;
        const host::OnScreenKey* keys = OnScreenKeyboard::row_keys(row, count);
        for (int key = 0; key < count; ++key) {
            if (std::strcmp(keys[key].label, label) != 0) continue;
            int x = 0, y = 0, w = 0, h = 0;
            OnScreenKeyboard::key_face(row, key, x, y, w, h);
            std::vector<std::string> rows;
            for (int dy = 0; dy < h; ++dy) {
                std::string line;
                for (int dx = 0; dx < w; ++dx) line += k.dot(x + dx, y + dy) == 2 ? '#' : '.';
                rows.push_back(line);
            }
            return rows;
        }
    }
    ADD_FAILURE() << "no key " << label;
    return {};
}

// The runs of '#' in a row, as (first, end) pairs.
std::vector<std::pair<std::size_t, std::size_t>> runs(const std::string& row)
{
    std::vector<std::pair<std::size_t, std::size_t>> r;
    for (std::size_t x = 0; x < row.size(); ++x)
        if (row[x] == '#' && (x == 0 || row[x - 1] != '#')) r.emplace_back(x, row.find('.', x));
    return r;
}

// Å, Ä and Ö are the plain letter at its place and size with the mark over it, a blank row
// between; Å's ring has a hole, Ä's and Ö's dots stand apart.
TEST(OnScreenKeyboardTest, MarkedLettersAreThePlainLetterWithTheirMarkApart)
{
    struct Case {
        const char* label;
        const char* plain;
        bool ring;
    };
    const Case cases[] = {{"\x8F", "A", true}, {"\x8E", "A", false}, {"\x99", "O", false}};
    OnScreenKeyboard k;
    k.show(true);
    for (const Case& c : cases) {
        const std::vector<std::string> marked = label_of(k, c.label), plain = label_of(k, c.plain);
        ASSERT_EQ(marked.size(), plain.size());
        std::string drawn;
        for (const std::string& r : marked) drawn += r + "\n";
        std::size_t top = 0;
        while (top < plain.size() && plain[top].find('#') == std::string::npos) ++top;
        ASSERT_GE(top, 2u) << "the plain letter leaves rows for a mark";
        for (std::size_t y = top; y < plain.size(); ++y)
            EXPECT_EQ(marked[y], plain[y]) << c.plain << " row " << y << "\n" << drawn;
        EXPECT_EQ(marked[top - 1].find('#'), std::string::npos)
            << "a blank row between the mark and the letter\n"
            << drawn;
        std::vector<std::size_t> mark_rows;
        for (std::size_t y = 0; y + 1 < top; ++y)
            if (marked[y].find('#') != std::string::npos) mark_rows.push_back(y);
        ASSERT_FALSE(mark_rows.empty()) << "no mark\n" << drawn;
        if (c.ring) {
            // A row of the ring with a blank between two runs, closed above and below.
            bool hole = false;
            for (std::size_t y : mark_rows) {
                const auto r = runs(marked[y]);
                if (r.size() != 2 || y == 0) continue;
                for (std::size_t x = r[0].second; x < r[1].first; ++x)
                    hole = hole || (marked[y - 1][x] == '#' && marked[y + 1][x] == '#');
            }
            EXPECT_TRUE(hole) << "the ring has no hole\n" << drawn;
        } else {
            for (std::size_t y : mark_rows)
                EXPECT_EQ(runs(marked[y]).size(), 2u) << "two dots apart, row " << y << "\n"
                                                      << drawn;
        }
    }
}

// The keyboard shows over the picture's bottom rows in the window's drawing, in mode 19 and on
// the text screen; the screen's memory, and so every shot and GIF, stays as the program left it.
TEST(OnScreenKeyboardTest, ItIsDrawnOverThePictureAndNotIntoTheScreen)
{
    for (const int mode : {19, 3}) {
        Screen(static_cast<byte>(mode));
        RGB(7, 10, 20, 30);
        if (mode == 19)
            for (integer y = 0; y < 200; ++y)
                for (integer x = 0; x < 320; ++x) Put_Pixel(x, y, 7);
        std::vector<std::uint8_t> memory(host::video().mem, host::video().mem + host::screen_bytes);
        OnScreenKeyboard k;
        host::Presenter p;
        p.set_overlay(&k);
        p.collect();
        const int w = p.width(), h = p.height();
        std::vector<std::uint32_t> plain(std::size_t(w * h)), over(std::size_t(w * h));
        for (int y = 0; y < h; ++y) p.compose(y, &plain[std::size_t(y * w)]);

        k.show(true);
        EXPECT_TRUE(p.collect()) << mode;
        int first = 0, end = 0;
        k.rows(w, h, first, end);
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(p.row_changed(y), y >= first && y < end) << "mode " << mode << " row " << y;
            p.compose(y, &over[std::size_t(y * w)]);
            const bool same = std::memcmp(&plain[std::size_t(y * w)], &over[std::size_t(y * w)],
                                          std::size_t(w) * 4) == 0;
            EXPECT_EQ(same, y < first || y >= end) << "mode " << mode << " row " << y;
        }
        EXPECT_GT(first, h / 2) << "it keeps to the lower part of the picture";
        EXPECT_EQ(std::memcmp(memory.data(), host::video().mem, memory.size()), 0);

        // The chosen key is drawn in its own colour; a move draws those rows anew, and only them.
        const std::uint32_t chosen = k.palette()[3];
        const auto count_chosen = [&] {
            int n = 0;
            for (int y = first; y < end; ++y) {
                std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
                p.compose(y, row.data());
                for (std::uint32_t c : row) n += c == chosen;
            }
            return n;
        };
        const int before = count_chosen();
        EXPECT_GT(before, 0);
        EXPECT_FALSE(p.collect()) << "nothing moved";
        k.move(2, 0);
        k.move(0, 3);  // E, then down to the space bar
        ASSERT_STREQ(k.chosen().label, "Space");
        EXPECT_TRUE(p.collect());
        EXPECT_GT(count_chosen(), 3 * before) << "the space bar is wider than Q";
        k.show(false);
        EXPECT_TRUE(p.collect());
        for (int y = 0; y < h; ++y) {
            std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
            p.compose(y, row.data());
            EXPECT_EQ(std::memcmp(row.data(), &plain[std::size_t(y * w)], std::size_t(w) * 4), 0)
                << "hidden, row " << y << " is the picture's again";
        }
    }
    Screen(19);
}

}  // namespace

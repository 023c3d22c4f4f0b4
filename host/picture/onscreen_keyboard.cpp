// The on-screen keyboard: its keys, its moves, the key it types and its drawing.
#include "host/onscreen_keyboard.h"

#include <algorithm>
#include <cstring>

#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/video.h"
#include "scancodes.h"

namespace host {

namespace {

// The keys, a grid of 11 columns: the letters where a Nordic keyboard has them, so that Å, Ö
// and Ä type on the keys at their places with their own characters, as on such a PC.
constexpr OnScreenKey row0[] = {
    {"1", scancode::digit_1, '1', 0, 1}, {"2", scancode::digit_2, '2', 1, 1},
    {"3", scancode::digit_3, '3', 2, 1}, {"4", scancode::digit_4, '4', 3, 1},
    {"5", scancode::digit_5, '5', 4, 1}, {"6", scancode::digit_6, '6', 5, 1},
    {"7", scancode::digit_7, '7', 6, 1}, {"8", scancode::digit_8, '8', 7, 1},
    {"9", scancode::digit_9, '9', 8, 1}, {"0", scancode::digit_0, '0', 9, 1},
    {"-", scancode::minus, '-', 10, 1},
};
constexpr OnScreenKey row1[] = {
    {"Q", scancode::q, 'q', 0, 1},
    {"W", scancode::w, 'w', 1, 1},
    {"E", scancode::e, 'e', 2, 1},
    {"R", scancode::r, 'r', 3, 1},
    {"T", scancode::t, 't', 4, 1},
    {"Y", scancode::y, 'y', 5, 1},
    {"U", scancode::u, 'u', 6, 1},
    {"I", scancode::i, 'i', 7, 1},
    {"O", scancode::o, 'o', 8, 1},
    {"P", scancode::p, 'p', 9, 1},
    {"\x8F", scancode::left_bracket, 0x86, 10, 1},
};
constexpr OnScreenKey row2[] = {
    {"A", scancode::a, 'a', 0, 1},
    {"S", scancode::s, 's', 1, 1},
    {"D", scancode::d, 'd', 2, 1},
    {"F", scancode::f, 'f', 3, 1},
    {"G", scancode::g, 'g', 4, 1},
    {"H", scancode::h, 'h', 5, 1},
    {"J", scancode::j, 'j', 6, 1},
    {"K", scancode::k, 'k', 7, 1},
    {"L", scancode::l, 'l', 8, 1},
    {"\x99", scancode::semicolon, 0x94, 9, 1},
    {"\x8E", scancode::apostrophe, 0x84, 10, 1},
};
constexpr OnScreenKey row3[] = {
    {"Z", scancode::z, 'z', 0, 1},      {"X", scancode::x, 'x', 1, 1},
    {"C", scancode::c, 'c', 2, 1},      {"V", scancode::v, 'v', 3, 1},
    {"B", scancode::b, 'b', 4, 1},      {"N", scancode::n, 'n', 5, 1},
    {"M", scancode::m, 'm', 6, 1},      {",", scancode::comma, ',', 7, 1},
    {".", scancode::period, '.', 8, 1}, {"\x1B", scancode::backspace, 8, 9, 2},
};
constexpr OnScreenKey row4[] = {
    {"Esc", scancode::esc, 27, 0, 2},
    {"Space", scancode::space, ' ', 2, 6},
    {"Enter", scancode::enter, 13, 8, 3},
};

struct Row {
    const OnScreenKey* keys;
    int count;
};
constexpr Row key_rows[osk_rows] = {
    {row0, 11}, {row1, 11}, {row2, 11}, {row3, 10}, {row4, 3},
};

// The drawing, in dots of a 320 x 200 picture, at the bottom of it: cells of 24 x 14 with a gap
// of 2 dots between keys side by side and 1 between rows (a dot of the picture is taller than it
// is wide), in a box with a frame one dot wide.
constexpr int drawing_w = 320, drawing_h = 200;
constexpr int cell_w = 24, cell_h = 14, gap_x = 2, gap_y = 1;
constexpr int grid_x = (drawing_w - osk_columns * cell_w) / 2;
constexpr int grid_y = drawing_h - osk_rows * cell_h - 4;
constexpr int box_x0 = grid_x - 3, box_x1 = grid_x + osk_columns * cell_w + 1;  // inclusive
constexpr int box_y0 = grid_y - 3, box_y1 = grid_y + osk_rows * cell_h + 1;

enum Colour { box, face, label, chosen_face, chosen_label, frame, pressed_face };
constexpr std::uint32_t colours[Overlay::colour_count] = {
    0xFF181820u, 0xFF505868u, 0xFFFFFFFFu, 0xFFF0C020u,
    0xFF000000u, 0xFFA0A0B0u, 0xFFFFFFFFu, 0xFF000000u,
};

// A label is the 8x8 character set's, its top row 4 dots below the face's top, so that the
// letters' marks have the rows above. Å, Ä and Ö are the plain letter there with their mark in
// the three rows over it, a blank row between: the character set's own 8x8 shapes squeeze the
// letter under the mark and draw the ring as a dot.
constexpr int label_top = 4;
struct MarkedLetter {
    std::uint8_t chr;
    std::uint8_t letter;
    std::uint8_t mark[3];
};
constexpr MarkedLetter marked_letters[] = {
    {0x8F, 'A', {0x30, 0x48, 0x30}},  // a ring, two dots across its hole
    {0x8E, 'A', {0x00, 0x00, 0xCC}},  // two dots over the legs
    {0x99, 'O', {0x00, 0x00, 0xC6}},  // two dots over the sides
};

// The label's row `ly` (0 at the face's top) of character `chr`, bit 7 the left dot.
std::uint8_t label_row(std::uint8_t chr, int ly)
{
    for (const MarkedLetter& m : marked_letters) {
        if (m.chr != chr) continue;
        if (ly < 3) return m.mark[ly];
        chr = m.letter;
    }
    const int y = ly - label_top;
    return y >= 0 && y < 8 ? vga_font_8x8[chr][y] : 0;
}

int key_at_column(int row, int column)
{
    const Row& r = key_rows[row];
    for (int k = 0; k < r.count; ++k)
        if (column >= r.keys[k].column && column < r.keys[k].column + r.keys[k].span) return k;
    return r.count - 1;
}

}  // namespace

const OnScreenKey* OnScreenKeyboard::row_keys(int row, int& count)
{
    count = key_rows[row].count;
    return key_rows[row].keys;
}

void OnScreenKeyboard::show(bool shown)
{
    if (shown == shown_) return;
    if (!shown) let_go();
    shown_ = shown;
    ++revision_;
}

void OnScreenKeyboard::move(int dx, int dy)
{
    if (dy != 0) {
        row_ = ((row_ + dy) % osk_rows + osk_rows) % osk_rows;
        key_ = key_at_column(row_, column_);
    }
    if (dx != 0) {
        const int count = key_rows[row_].count;
        key_ = ((key_ + dx) % count + count) % count;
        column_ = key_rows[row_].keys[key_].column;
    }
    ++revision_;
}

const OnScreenKey& OnScreenKeyboard::chosen() const
{
    return key_rows[row_].keys[key_];
}

// A key the window already let go of (its focus went away) gives no second break code.
void OnScreenKeyboard::let_go()
{
    if (!held_) return;
    if (keyboard().held[held_ & 0x7F]) key_up(held_);
    held_ = 0;
    ++revision_;
}

bool OnScreenKeyboard::pad_button(int button, bool down, bool y_bound)
{
    if (button == osk_button_y && !y_bound) {
        if (down) show(!shown_);
        return true;
    }
    if (!shown_) return false;
    switch (button) {
        case osk_button_up:
        case osk_button_down:
        case osk_button_left:
        case osk_button_right:
            if (down)
                move(button == osk_button_left    ? -1
                     : button == osk_button_right ? 1
                                                  : 0,
                     button == osk_button_up     ? -1
                     : button == osk_button_down ? 1
                                                 : 0);
            return true;
        case osk_button_a: {
            // Enter ends what was typed: the keyboard goes as A lets go of it.
            const bool entered = !down && held_ == scancode::enter;
            let_go();
            if (entered) show(false);
            if (!down) return true;
            const OnScreenKey& key = chosen();
            key_down(key.scan);
            if (key.chr) queue_keystroke(key.chr, key.scan);
            held_ = key.scan;
            ++revision_;
            return true;
        }
        case osk_button_b:
            if (down) show(false);
            return true;
        default:
            return false;
    }
}

void OnScreenKeyboard::rows(int w, int h, int& first, int& end) const
{
    (void)w;
    first = box_y0 * h / drawing_h;
    end = std::min(h, ((box_y1 + 1) * h + drawing_h - 1) / drawing_h);
}

const std::uint32_t* OnScreenKeyboard::palette() const
{
    return colours;
}

int OnScreenKeyboard::dot(int x, int y) const
{
    if (x < box_x0 || x > box_x1 || y < box_y0 || y > box_y1) return -1;
    if (x == box_x0 || x == box_x1 || y == box_y0 || y == box_y1) return frame;
    const int gx = x - grid_x, gy = y - grid_y;
    if (gx < 0 || gy < 0 || gx >= osk_columns * cell_w || gy >= osk_rows * cell_h) return box;
    const int row = gy / cell_h;
    const int k = key_at_column(row, gx / cell_w);
    const OnScreenKey& key = key_rows[row].keys[k];
    const int kx = gx - key.column * cell_w, ky = gy - row * cell_h;
    const int key_w = key.span * cell_w - gap_x, key_h = cell_h - gap_y;
    if (kx >= key_w || ky >= key_h) return box;
    const bool is_chosen = row == row_ && k == key_;
    const int face_colour = !is_chosen ? face : held_ ? pressed_face : chosen_face;
    const int label_colour = is_chosen ? chosen_label : label;
    const int length = static_cast<int>(std::strlen(key.label));
    const int lx = kx - (key_w - 8 * length) / 2;
    if (lx < 0 || lx >= 8 * length) return face_colour;
    const auto chr = static_cast<std::uint8_t>(key.label[lx / 8]);
    return (label_row(chr, ky) & (0x80u >> (lx % 8))) ? label_colour : face_colour;
}

void OnScreenKeyboard::key_face(int row, int key, int& x, int& y, int& w, int& h)
{
    const OnScreenKey& k = key_rows[row].keys[key];
    x = grid_x + k.column * cell_w;
    y = grid_y + row * cell_h;
    w = k.span * cell_w - gap_x;
    h = cell_h - gap_y;
}

void OnScreenKeyboard::draw_row(int y, int w, int h, const std::uint32_t* colour,
                                std::uint32_t* out) const
{
    const int dy = y * drawing_h / h;
    if (dy < box_y0 || dy > box_y1) return;
    int drawn[drawing_w];
    for (int x = box_x0; x <= box_x1; ++x) drawn[x] = dot(x, dy);
    const int x0 = box_x0 * w / drawing_w;
    const int x1 = std::min(w, ((box_x1 + 1) * w + drawing_w - 1) / drawing_w);
    for (int x = x0; x < x1; ++x) {
        const int dx = x * drawing_w / w;
        if (dx < box_x0 || dx > box_x1) continue;
        out[x] = colour[drawn[dx]];
    }
}

}  // namespace host

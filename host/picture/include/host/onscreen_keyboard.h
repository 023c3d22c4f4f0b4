// The on-screen keyboard, for a player with a game controller alone: a pad button shows and
// hides it, the D-pad moves along its keys, A types the chosen key and B hides it, as Enter
// typed on it does once A lets go (the name or the line is in). It is drawn by the host over
// the picture (an Overlay of the presenter), never into the PC's screen memory, and the key it
// types goes through the keyboard as any key does (the port and the BIOS queue), so a program,
// a recording and a trace see a keyboard only.
#pragma once

#include <cstdint>

#include "host/presenter.h"

namespace host {

struct OnScreenKey {
    const char* label;  // code page 437
    std::uint8_t scan;  // set-1 make code
    std::uint8_t chr;   // the character the BIOS queues, 0 for none
    int column;         // the first of the grid's columns it takes
    int span;           // how many
};

inline constexpr int osk_rows = 5;
inline constexpr int osk_columns = 11;

// The buttons the keyboard answers, by the numbers of the settings' button names (RUCKON_PAD).
inline constexpr int osk_button_a = 0;
inline constexpr int osk_button_b = 1;
inline constexpr int osk_button_y = 3;
inline constexpr int osk_button_up = 11;
inline constexpr int osk_button_down = 12;
inline constexpr int osk_button_left = 13;
inline constexpr int osk_button_right = 14;

class OnScreenKeyboard final : public Overlay {
public:
    // The keys of row `row` (0 at the top) and how many there are.
    static const OnScreenKey* row_keys(int row, int& count);

    bool shown() const override { return shown_; }
    // Hiding it lets go of a key it holds down.
    void show(bool shown);
    // dx moves to the next key along the row, dy to the key under the same column in the next
    // row; both wrap around.
    void move(int dx, int dy);
    const OnScreenKey& chosen() const;
    int chosen_row() const { return row_; }

    // A button of a pad went down or up: true when the keyboard takes it (Y, unless it is
    // bound to a key, which the caller says with `y_bound`; and while it shows, the D-pad, A
    // and B). A goes down as the chosen key does and up as it goes up; on Enter, the keyboard
    // hides as A goes up.
    bool pad_button(int button, bool down, bool y_bound);

    std::uint64_t revision() const override { return revision_; }
    void rows(int w, int h, int& first, int& end) const override;
    void draw_row(int y, int w, int h, const std::uint32_t* colour,
                  std::uint32_t* out) const override;
    const std::uint32_t* palette() const override;
    // The palette index at a dot of the keyboard's own 320 x 200 drawing, or -1 where the
    // picture shows through.
    int dot(int x, int y) const;
    // Where key `key` of row `row` has its face in that drawing: its top left dot and its size.
    static void key_face(int row, int key, int& x, int& y, int& w, int& h);

private:
    void let_go();
    bool shown_ = false;
    int row_ = 1, key_ = 0;
    int column_ = 0;         // the column that up and down keep to
    std::uint8_t held_ = 0;  // the make code A holds down, or 0
    std::uint64_t revision_ = 1;
};

}  // namespace host

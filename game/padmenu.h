// The main menu: ten label lines over the menu picture, chosen with the cursor keys or the mouse.
#pragma once

#include "tarvo.h"

// Shows the menu until the user starts a match or leaves, and hands back the options. `bas` is
// 1 when a sound card is configured. Returns with the palette faded to black and the pointer
// hidden; the options survive between calls.
void menu(integer bas, integer& plays, integer& p1cont, integer& cpusk, integer& secs,
          integer& quit, integer& musicon, integer& keseout);

namespace padmenu {

inline constexpr integer uppx = 4;   // top row of line 1
inline constexpr integer bet = 20;   // rows from one line to the next
inline constexpr integer xps = 160;  // the column every label is centred on
inline constexpr integer mfads = 3;  // pause per fade step, ms

inline constexpr int label_count = 22;
inline constexpr int txt_columns = 99;
inline constexpr int txt_rows = 7;
inline constexpr std::uint32_t txtpnt_bytes = txt_columns * txt_rows;
inline constexpr std::uint32_t scrpnt_bytes = 64000;

// The labels in the order they are rendered.
enum Label {
    st,
    p1,
    p2,
    de,
    p1m,
    p1k,
    ks1,
    ks2,
    ks3,
    ks4,
    easy,
    norm,
    hard,
    ti1,
    ti2,
    ti3,
    ti4,
    mon,
    moff,
    hall,
    cr,
    ex
};

struct Menu {
    // The options, kept for the whole run.
    integer players = 0, mousep = 0, kese = 0, skill = 0, tim = 0, music = 0, first = 0, bas = 0;
    // Navigation.
    integer li = 0, mli = 0, mc = 0, ldir = 0;
    byte ch = 0;
    integer del = 0;
    integer g = 0, gg = 0, ggg = 0;
    integer endmenu = 0, quitt = 0;
    integer pre = 0, mer = 0;
    integer mox = 0, moy = 0;
    bool bu1 = false, bu2 = false;
    // Heap blocks of one call: the label sprites and the picture without labels.
    byte* labels[label_count] = {};
    byte* buf = nullptr;
};

// The module's state for the whole run.
Menu& state();

// Palette index of line k.
constexpr integer line_index(integer k)
{
    return static_cast<integer>(244 + k);
}
constexpr integer line_top(integer k)
{
    return static_cast<integer>(uppx + bet * (k - 1));
}

// The label that line k shows with the current options, and its left column.
Label label_of_line(const Menu& m, integer k);
integer left_of(Label l);
const char* literal_of(Label l);
bool can_choose(const Menu& m, integer k);

void take_buffers(Menu& m);
void free_buffers(Menu& m);
void set_defaults(Menu& m);
void setupmenu(Menu& m);
void showmenu(const Menu& m);
void set_green(const Menu& m);
void load_menu_screen(Menu& m);
void getkey(Menu& m);
void get_buts(Menu& m);
void hit_test(Menu& m);
void pulse(Menu& m);
void frame(Menu& m);
void checkenter(Menu& m);
void checkbuts(Menu& m);
void act_on_line(Menu& m, integer k);

}  // namespace padmenu

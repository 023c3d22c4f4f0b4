// The main menu: label sprites in indices 245..254, the pulse, the key guard and the mouse test.
#include "padmenu.h"

#include "padcreds.h"
#include "padhiscr.h"
#include "runtime/dos.h"
#include "scancodes.h"

namespace padmenu {

namespace {

// One label: its text, the menu line it appears on, which also selects its palette index, and the
// screen column where its doubled sprite starts.
struct LabelInfo {
    const char* literal;  // 18 characters: the words and spaces after them
    integer line;
    integer left;
};

// Indexed by Label, so the order must match that enum, and the choices of one setting must stay
// adjacent because label_of_line() adds the setting to the first of them. `left` centres the words
// at 16 pixels a character: START takes 80, and (320 - 80) / 2 = 120.
constexpr LabelInfo label_table[label_count] = {
    {"START             ", 1, 120},  {"ONE PLAYER        ", 2, 80},  {"TWO PLAYERS       ", 2, 72},
    {"DEMO              ", 2, 128},  {"P1 MOUSE          ", 3, 96},  {"P1 KEYBOARD       ", 3, 72},
    {"KEYB SENS 1       ", 4, 72},   {"KEYB SENS 2       ", 4, 72},  {"KEYB SENS 3       ", 4, 72},
    {"KEYB SENS 4       ", 4, 72},   {"EASY              ", 5, 128}, {"NORMAL            ", 5, 112},
    {"HARD              ", 5, 128},  {"30 SEC            ", 6, 112}, {"60 SEC            ", 6, 112},
    {"90 SEC            ", 6, 112},  {"120 SEC           ", 6, 104}, {"MUSIC ON          ", 7, 96},
    {"MUSIC OFF         ", 7, 88},   {"HALL OF FAME      ", 8, 64},  {"CREDITS           ", 9, 104},
    {"EXIT              ", 10, 128},
};

// The five keys the menu acts on, as set-1 make codes.

bool menu_key(byte code)
{
    return code == scancode::up || code == scancode::down || code == scancode::enter ||
           code == scancode::space || code == scancode::esc;
}

// The strip of `buf` that a line's action copies back over its old label, rows first..last.
void wipe_rows(const Menu& m, integer first, integer last)
{
    F_Move(m.buf + first * 320, Scr_Mem() + first * 320,
           static_cast<word>((last - first + 1) * 320));
}

// Copies 14 whole rows, 14 * 320 = 4480 bytes, of the picture without labels.
void wipe_line(const Menu& m, integer k)
{
    wipe_rows(m, line_top(k), static_cast<integer>(line_top(k) + 13));
}

// A key move or an action lights the line at its brightest on the next pulse step.
void restart_pulse(Menu& m)
{
    // The next pulse() adds 4 to 127, cuts the sum to 63 and turns the step negative, so the line
    // shows level 62 and then dims.
    m.g = 127;
    m.gg = m.ggg;
}

}  // namespace

Menu& state()
{
    return dos::program_data<Menu>();
}

// Turns the current settings into the label each line shows. For players, 0 is the demo; the music
// line reads as on only when `bas` is 1 as well.
Label label_of_line(const Menu& m, integer k)
{
    switch (k) {
        case 1:
            return st;
        case 2:
            return m.players == 1 ? p1 : m.players == 2 ? p2 : de;
        case 3:
            return m.mousep == 1 ? p1m : p1k;
        case 4:
            return static_cast<Label>(ks1 + m.kese - 1);
        case 5:
            return static_cast<Label>(easy + m.skill - 1);
        case 6:
            return static_cast<Label>(ti1 + m.tim - 1);
        case 7:
            return m.music == 1 && m.bas == 1 ? mon : moff;
        case 8:
            return hall;
        case 9:
            return cr;
        default:
            return ex;
    }
}

integer left_of(Label l)
{
    return label_table[l].left;
}

const char* literal_of(Label l)
{
    return label_table[l].literal;
}

bool can_choose(const Menu& m, integer k)
{
    switch (k) {
        case 3:
            return m.players != 0;
        case 4:
            return m.players == 2 || (m.players == 1 && m.mousep == 2);
        case 5:
            return m.players == 1;
        case 7:
            return m.bas == 1;
        default:
            return true;
    }
}

void take_buffers(Menu& m)
{
    for (byte*& label : m.labels) label = Get_Mem(txtpnt_bytes);
    m.buf = Get_Mem(scrpnt_bytes);
}

// The pointers are cleared because the Menu object outlives the call to menu().
void free_buffers(Menu& m)
{
    for (byte*& label : m.labels) {
        Free_Mem(label, txtpnt_bytes);
        label = nullptr;
    }
    Free_Mem(m.buf, scrpnt_bytes);
    m.buf = nullptr;
}

void set_defaults(Menu& m)
{
    m.players = 1;
    m.mousep = 1;
    m.kese = 1;
    m.skill = 2;
    m.tim = 1;
    m.music = 1;
    m.first = 1;
}

// Writes each label at the top left of the screen in its line's own palette index and reads the
// pixels back. That index lets pulse() light one line through a single palette entry and lets
// hit_test() tell the line from a pixel. The last call overwrites the working area with spaces.
void setupmenu(Menu& m)
{
    for (int l = 0; l < label_count; ++l) {
        const byte index = static_cast<byte>(line_index(label_table[l].line));
        Write_Txt(label_table[l].literal, 1, 1, index);
        for (int x = 0; x < txt_columns; ++x)
            for (int y = 0; y < txt_rows; ++y)
                m.labels[l][x * txt_rows + y] =
                    Get_Pixel(static_cast<integer>(x), static_cast<integer>(y));
    }
    Write_Txt(std::string(18, ' '), 1, 1, 254);
}

// Only sets label pixels and erases nothing, so a line whose label has changed must be wiped from
// `buf` first.
void showmenu(const Menu& m)
{
    for (integer k = 1; k <= 10; ++k) {
        const Label l = label_of_line(m, k);
        const byte* sprite = m.labels[l];
        for (int x = 0; x < txt_columns; ++x) {
            for (int y = 0; y < txt_rows; ++y) {
                const byte pc = sprite[x * txt_rows + y];
                if (pc != 0)
                    Put_Pixel(static_cast<integer>(left_of(l) + 2 * x),
                              static_cast<integer>(line_top(k) + 2 * y), pc);
            }
        }
    }
}

// Sets all ten lines to a steady grey, 63 for those that can be chosen and 32 for the others. This
// also ends the pulse on the line being left, and must follow any change of a setting that opens
// or closes lines.
void set_green(const Menu& m)
{
    for (integer k = 1; k <= 10; ++k) {
        const integer level = can_choose(m, k) ? 63 : 32;
        RGB(line_index(k), level, level, level);
    }
}

// The menu picture in the black, the labels on it, and the fade in; at the start of a call and
// after the hall of fame or the credits.
void load_menu_screen(Menu& m)
{
    Load_PalFile("ruckon.qbm");
    // Set before Save_Pal() so that the saved palette has the right level for each line.
    set_green(m);
    Save_Pal();
    RGB_All(0, 0, 0);
    Load_QBM("ruckon.qbm", 0);
    // Taken before showmenu(), as wiping a line needs the picture without labels.
    F_Move(Scr_Mem(), m.buf, static_cast<word>(scrpnt_bytes));
    showmenu(m);
    Fade_Back(mfads);
}

// Acts once per key press. `del` is 0 only if the code read on the previous pass was not a menu
// key; while a key is held it counts up and the tests below fail. Going straight from one menu key
// to another does nothing until some other code has been read between them.
void getkey(Menu& m)
{
    m.del = static_cast<integer>(m.del + 1);
    // Here `ch` still holds the previous pass's code, so this test must stay ahead of the next
    // read.
    if (!menu_key(m.ch)) m.del = 0;
    m.ch = Get_ScanCode();
    if (m.ch == scancode::up && m.del == 0) {
        set_green(m);
        m.li = m.li == 1 ? 10 : static_cast<integer>(m.li - 1);
        m.ldir = -1;
        restart_pulse(m);
    }
    if ((m.ch == scancode::enter || m.ch == scancode::space) && m.del == 0) {
        checkenter(m);
        set_green(m);
        restart_pulse(m);
    }
    if (m.ch == scancode::esc && m.del == 0) {
        m.endmenu = 1;
        m.quitt = 1;
    }
    if (m.ch == scancode::down && m.del == 0) {
        set_green(m);
        m.li = m.li == 10 ? 1 : static_cast<integer>(m.li + 1);
        m.ldir = 1;
        restart_pulse(m);
    }
    Clr_KbBuf();
    // Lines that cannot be chosen are stepped over in the direction of the last move; one pass
    // in this order steps over a run of them.
    static constexpr integer down_order[4] = {3, 4, 5, 7};
    static constexpr integer up_order[4] = {7, 5, 4, 3};
    if (m.ldir == 0) return;
    for (integer k : m.ldir == 1 ? down_order : up_order)
        if (m.li == k && !can_choose(m, k)) m.li = static_cast<integer>(m.li + m.ldir);
}

// Handles a click once per press: `pre` stays 1 until the button is released, so dragging a held
// button onto a line does nothing. A press while `mli` names a closed line sets `mer`, which
// blocks the action until release.
void get_buts(Menu& m)
{
    if (!m.bu1) {
        m.pre = 0;
        m.mer = 0;
        return;
    }
    if (m.pre == 0) {
        if (m.mli >= 1 && m.mli <= 10 && !can_choose(m, m.mli)) m.mer = 1;
        // `mli` keeps the last line the pointer touched, so `mc` is needed to show that it is over
        // a label now.
        if (m.mer == 0 && m.mc > 244) {
            checkbuts(m);
            set_green(m);
            m.li = m.mli;
        }
    }
    m.pre = 1;
}

// The pointer is over a line when one of its label pixels lies within 12 columns of the hot
// spot, in its row or the row below; the last one found in this order names the line.
void hit_test(Menu& m)
{
    m.mc = 0;
    for (integer px = 0; px <= 24; ++px) {
        // Labels have dots on every second row only, so two neighbouring rows are read to be sure
        // of meeting a dotted one.
        for (integer py = 0; py <= 1; ++py) {
            const byte pc =
                Get_Pixel(static_cast<integer>(m.mox + px - 12), static_cast<integer>(m.moy + py));
            if (pc > 244) m.mc = pc;
        }
    }
    if (m.mc > 244) m.mli = static_cast<integer>(m.mc - 244);
}

// Swings `g` between 0 and 63 and maps it to grey levels 31 to 62 on the selected line. The limits
// are cut off, so a step of 4 goes 60, 63, 59 at the top and 3, 0, 4 at the bottom.
void pulse(Menu& m)
{
    m.g = static_cast<integer>(m.g + m.gg);
    if (m.g <= 0) {
        m.gg = static_cast<integer>(-m.gg);
        m.g = 0;
    }
    if (m.g >= 63) {
        m.gg = static_cast<integer>(-m.gg);
        m.g = 63;
    }
    const integer v = static_cast<integer>(m.g / 2 + 31);
    RGB(line_index(m.li), v, v, v);
}

// One pass of the menu. get_buts() works on the button and pointer line gathered at the end of the
// previous pass, and pulse() comes last so that it lights the line the keys or the click have just
// selected.
void frame(Menu& m)
{
    get_buts(m);
    getkey(m);
    VRetrace();
    Get_Mouse(m.mox, m.moy, m.bu1, m.bu2);
    // The mouse range is 0 to 639 across, while the screen has 320 columns.
    m.mox = static_cast<integer>(m.mox / 2);
    hit_test(m);
    pulse(m);
}

void act_on_line(Menu& m, integer k)
{
    Mouse_Off();
    switch (k) {
        case 1:
            m.endmenu = 1;
            break;
        case 2:
            // The order is one player, two players, demo: 1, 2, 0 and back to 1.
            m.players = m.players == 2 ? 0 : static_cast<integer>(m.players + 1);
            break;
        case 3:
            m.mousep = m.mousep == 1 ? 2 : 1;
            break;
        case 4:
            m.kese = m.kese == 4 ? 1 : static_cast<integer>(m.kese + 1);
            break;
        case 5:
            m.skill = m.skill == 3 ? 1 : static_cast<integer>(m.skill + 1);
            break;
        case 6:
            m.tim = m.tim == 4 ? 1 : static_cast<integer>(m.tim + 1);
            break;
        case 7:
            if (m.music == 1) {
                m.music = 0;
                Set_Vol(0);
            } else {
                m.music = 1;
                Set_Vol(255);
            }
            break;
        case 8:
            Fade_Down(mfads);
            // With -1 for both results nobody qualifies, so only the table is shown.
            showhiscores(-1, -1);
            Clr_Scr();
            load_menu_screen(m);
            break;
        case 9:
            Fade_Down(mfads);
            show_creds();
            Clr_Scr();
            load_menu_screen(m);
            break;
        default:
            m.endmenu = 1;
            m.quitt = 1;
            break;
    }
    if (k >= 2 && k <= 7) wipe_line(m, k);
    showmenu(m);
    Mouse_On();
}

void checkenter(Menu& m)
{
    act_on_line(m, m.li);
}

void checkbuts(Menu& m)
{
    act_on_line(m, m.mli);
}

}  // namespace padmenu

void menu(integer bas, integer& plays, integer& p1cont, integer& cpusk, integer& secs,
          integer& quit, integer& musicon, integer& keseout)
{
    using namespace padmenu;
    Menu& m = state();
    m.bas = bas;
    take_buffers(m);
    Init_Mouse();
    Set_MouseRange(0, 0, 639, 199);
    // The settings stay in state() between calls, so the defaults are applied only once and later
    // calls start with the player's last choices.
    if (m.first == 0) set_defaults(m);
    m.li = 0;
    m.del = 0;
    m.endmenu = 0;
    m.quitt = 0;
    m.g = 0;
    m.ggg = 4;
    Clr_Scr();
    // Black before setupmenu(), which writes its labels on the visible screen.
    RGB_All(0, 0, 0);
    setupmenu(m);
    load_menu_screen(m);
    Mouse_On();
    Set_Mouse(312, 100);
    m.li = 1;
    m.g = 0;
    m.gg = m.ggg;
    do frame(m);
    while (m.endmenu != 1);
    plays = m.players;
    // The numbering is reversed for the caller: mouse, 1 here, goes out as 2, and keyboard as 1.
    p1cont = m.mousep == 1 ? 2 : 1;
    cpusk = m.skill;
    secs = static_cast<integer>(m.tim * 30);
    quit = m.quitt;
    musicon = m.music;
    // Sensitivities 1 to 4 go out as 6 to 9.
    keseout = static_cast<integer>(m.kese + 5);
    free_buffers(m);
    Save_Pal();
    Mouse_Off();
    Fade_Down(mfads);
}

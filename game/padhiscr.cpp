// The hall of fame's screens: the glyph set, the name entry and the table of the ten best.
#include "padhiscr.h"
#include "runtime/dos.h"
#include "scancodes.h"

namespace padhiscr {

namespace {

constexpr integer hfads = 3;  // pause per fade step, ms
// Palette entry of the typed letters, the prompts and the table text; load_hall_picture() sets it
// to white again after each palette load.
constexpr byte text_index = 250;
// Cursor pixels have an entry of their own, so cursor_pulse() can change their brightness through
// the palette without redrawing them or touching the letters.
constexpr byte cursor_index = 251;
constexpr byte backspace = 8;

// Copies the top-left `columns` by 7 pixels of the screen into a column-first sprite.
void cut_sprite(byte* sprite, int columns, int rows)
{
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < glyph_side; ++y)
            sprite[x * rows + y] = Get_Pixel(static_cast<integer>(x), static_cast<integer>(y));
}

// Dotted text: the set pixels of a sprite on every second column and row from (left, top).
void draw_sprite(const byte* sprite, int columns, int rows, int left, int top)
{
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            const byte pc = sprite[x * rows + y];
            // Index 0 counts as background, so the picture stays visible around the dots.
            if (pc != 0)
                Put_Pixel(static_cast<integer>(left + 2 * x), static_cast<integer>(top + 2 * y),
                          pc);
        }
    }
}

const byte* glyph(const Hall& h, int g)
{
    return h.ch + g * glyph_bytes;
}

// The text entry is set before Save_Pal(), so the saved palette includes it. The palette is then
// blacked before the picture is drawn, and the caller brings the screen up with Fade_Back() once
// its own text is on it.
void load_hall_picture()
{
    Clr_Scr();
    Load_PalFile("hall.qbm");
    RGB(text_index, 63, 63, 63);
    Save_Pal();
    RGB_All(0, 0, 0);
    Load_QBM("hall.qbm", 0);
}

// Cells stand 16 pixels apart with a dot on every second pixel: cell 2, column 3 gives 90 + 32 + 6
// = 128.
integer cell_x(integer po, int x)
{
    return static_cast<integer>(field_x + 16 * po + 2 * x);
}

integer cell_y(int y)
{
    return static_cast<integer>(field_y + 2 * y);
}

// Puts the picture back on the grid positions of cell `po`.
void restore_cell(const Hall& h, integer po)
{
    for (int x = 0; x < glyph_side; ++x) {
        for (int y = 0; y < glyph_side; ++y) {
            const integer sx = cell_x(po, x), sy = cell_y(y);
            // `pic` begins at screen row 94, hence the subtraction; its 13 rows just reach the
            // lowest dot row, 94 + 2 * 6 = 106.
            Put_Pixel(sx, sy, h.pic[(sy - field_y) * 320 + sx]);
        }
    }
}

void draw_glyph(const Hall& h, integer po, int g)
{
    const byte* gl = glyph(h, g);
    for (int x = 0; x < glyph_side; ++x) {
        for (int y = 0; y < glyph_side; ++y) {
            if (gl[x * glyph_side + y] != 0)
                Put_Pixel(cell_x(po, x), cell_y(y), gl[x * glyph_side + y]);
        }
    }
}

// The line cursor in a free cell, the end mark in the cell after the ninth character. It only
// draws; cells are erased from `pic`.
void showcur(const Hall& h, integer po)
{
    draw_glyph(h, po, po < name_chars ? 1 : 0);
}

// The cursor swings between grey levels 31 and 62: up 5 and down 3 per pass.
void cursor_pulse(byte& c, signed char& cc)
{
    // With cc = 4 the value runs 5, 10, ... 60, then 65 is cut to 63 and the sign turns. With cc =
    // -4 it falls by 3 from 63 and meets 0 exactly, as 63 is a multiple of 3. The test for 0
    // relies on that, because c is an unsigned byte.
    c = static_cast<byte>(c + 1 + cc);
    if (c == 0) cc = static_cast<signed char>(-cc);
    if (c >= 63) {
        c = 63;
        cc = static_cast<signed char>(-cc);
    }
    const integer v = static_cast<integer>(c / 2 + 31);
    RGB(cursor_index, v, v, v);
}

// Keeps three things in step: the cell position, the pixels on the screen and the typed text. The
// text takes the stored character while the glyph is picked by its code, so 'a' is stored as 'A'
// (65) and drawn as glyph 65 - 63 = 2. In a full field letters are ignored but backspace still
// works.
void type_key(Hall& h, integer& po, std::string& typed, byte cha)
{
    const byte stt = stored_char(cha);
    const byte st = glyph_code(stt);
    if (st >= 65 && st <= 96 && po < name_chars) {
        // draw_glyph() sets only the glyph's own pixels, so the cursor has to be erased from the
        // cell first.
        restore_cell(h, po);
        draw_glyph(h, po, st - 63);
        ++po;
        typed += static_cast<char>(stt);
    } else if (st == backspace) {
        po = po > 0 ? static_cast<integer>(po - 1) : 0;
        restore_cell(h, po);
        // The cell to the right held the cursor or end mark before the step back; the line above
        // erases the deleted letter.
        restore_cell(h, static_cast<integer>(po + 1));
        if (!typed.empty()) typed.pop_back();
    }
    showcur(h, po);
}

// Writes each text at the top left of the screen and reads its pixels back, so it must run before
// the hall picture is loaded. Sprites lie 75 * 7 = 525 bytes apart, although only 73 columns of
// each are filled.
void render_table(Hall& h)
{
    for (int n = 1; n <= entries; ++n) {
        Write_Txt(get_na(h, n) + std::string(13, ' '), 1, 1, text_index);
        cut_sprite(h.name + (n - 1) * entry_columns * glyph_side, entry_drawn, glyph_side);
        Write_Txt(get_sc(h, n) + std::string(11, ' '), 1, 1, text_index);
        cut_sprite(h.score + (n - 1) * entry_columns * glyph_side, entry_drawn, glyph_side);
    }
}

void draw_table(const Hall& h)
{
    for (int n = 1; n <= entries; ++n) {
        const int top = 4 + 20 * (n - 1);
        draw_sprite(h.name + (n - 1) * entry_columns * glyph_side, entry_drawn, glyph_side, 15,
                    top);
        draw_sprite(h.score + (n - 1) * entry_columns * glyph_side, entry_drawn, glyph_side, 196,
                    top);
    }
}

void wait_key_or_button()
{
    // Keys left over from the name entry must not dismiss the table, and the key that dismisses it
    // must not reach the caller.
    Clr_KbBuf();
    while (!Key_Pressed() && !Left_Button()) {}
    Clr_KbBuf();
}

}  // namespace

void take_blocks(Hall& h)
{
    h.ch = Get_Mem(chrpnt_bytes);
    h.na = Get_Mem(namepnt_bytes);
    h.sc = Get_Mem(scrpnt_bytes);
    h.name = Get_Mem(snamepnt_bytes);
    h.score = Get_Mem(snamepnt_bytes);
    h.p1 = Get_Mem(strpnt_bytes);
    h.p2 = Get_Mem(strpnt_bytes);
    h.pic = Get_Mem(picpnt_bytes);
}

// The sizes repeat those of take_blocks() and must change together with them. Resetting the struct
// drops the freed pointers.
void free_blocks(Hall& h)
{
    Free_Mem(h.ch, chrpnt_bytes);
    Free_Mem(h.na, namepnt_bytes);
    Free_Mem(h.sc, scrpnt_bytes);
    Free_Mem(h.name, snamepnt_bytes);
    Free_Mem(h.score, snamepnt_bytes);
    Free_Mem(h.p1, strpnt_bytes);
    Free_Mem(h.p2, strpnt_bytes);
    Free_Mem(h.pic, picpnt_bytes);
    h = Hall{};
}

byte stored_char(byte cha)
{
    return Up_Chr(cha);
}

// Gathers the six typeable characters that are not letters into the codes right after 'Z', so one
// range test and one offset serve them all: a space becomes 94 and so glyph 31. Other values pass
// through, which is how backspace reaches type_key().
byte glyph_code(byte stt)
{
    switch (stt) {
        case 143:
            return 91;
        case 142:
            return 92;
        case 153:
            return 93;
        case ' ':
            return 94;
        case '-':
            return 95;
        case '.':
            return 96;
        default:
            return stt;
    }
}

// Fills glyph 0 with the end mark, glyph 1 with the line cursor and glyphs 2 to 33 with the codes
// 65 to 96, then cuts both prompts. It draws on the visible screen, so the palette should be
// black.
void setupchr(Hall& h)
{
    Write_Chr(27, 1, 1, cursor_index);
    cut_sprite(h.ch, glyph_side, glyph_side);
    for (int x = 5; x <= 6; ++x)
        for (int y = 0; y <= 2; ++y) h.ch[x * glyph_side + y] = cursor_index;
    byte* cursor = h.ch + glyph_bytes;
    for (int x = 0; x < glyph_side; ++x)
        for (int y = 0; y < glyph_side; ++y) cursor[x * glyph_side + y] = y == 6 ? cursor_index : 0;
    // The inverse of glyph_code() for 91 to 96; the order must match its cases.
    static constexpr byte shown_for[6] = {143, 142, 153, ' ', '-', '.'};
    for (int code = 65; code <= 96; ++code) {
        Write_Chr(code < 91 ? static_cast<byte>(code) : shown_for[code - 91], 1, 1, text_index);
        cut_sprite(h.ch + (code - 63) * glyph_bytes, glyph_side, glyph_side);
    }
    Write_Txt("ENTER YOUR NAME P1", 1, 1, text_index);
    cut_sprite(h.p1, prompt_text, glyph_side);
    Write_Txt("ENTER YOUR NAME P2", 1, 1, text_index);
    cut_sprite(h.p2, prompt_text, glyph_side);
    // The prompts fill 144 columns but insertnewscore() draws all 160, so the rest is cleared to
    // background.
    for (int x = prompt_text; x < prompt_columns; ++x) {
        for (int y = 0; y < glyph_side; ++y) {
            h.p1[x * glyph_side + y] = 0;
            h.p2[x * glyph_side + y] = 0;
        }
    }
}

void insertnewscore(Hall& h, longint newscore, byte pl)
{
    load_hall_picture();
    // The field's background is saved before the first cursor is drawn; otherwise restore_cell()
    // would bring cursor pixels back.
    F_Move(Scr_Mem() + field_y * 320, h.pic, static_cast<word>(picpnt_bytes));
    draw_sprite(pl == 1 ? h.p1 : h.p2, prompt_columns, glyph_side, 16, 4);
    Fade_Back(hfads);
    integer po = 0;
    std::string typed;
    byte c = 0;
    signed char cc = 4;
    showcur(h, po);
    do {
        cursor_pulse(c, cc);
        VRetrace();
        if (Key_Pressed()) {
            byte cha = 0;
            Read_Key(cha);
            type_key(h, po, typed, cha);
        }
    } while (Get_ScanCode() != scancode::enter);
    Fade_Down(hfads);
    storenewscore(h, newscore, typed);
}

void storenewscore(Hall& h, longint newscore, const std::string& typed)
{
    // Held until the function returns, so no other game that takes the lock can change the file
    // between the reading and the writing.
    const dos::FolderLock lock;
    // This may replace the whole table, so it has to come before the new result is put into entry
    // 10.
    readfile_again(h);
    set_sc(h, entries, score_text(newscore));
    set_na(h, entries, (typed + std::string(10, ' ')).substr(0, name_chars));
    sortscores(h);
    // After a failed write `seen` still describes the old file. If player 1's entry could not be
    // written, player 2's call finds the file unchanged, keeps player 1's entry in memory and
    // tries to write both.
    if (writefile(h)) h.seen = read_back(h);
}

}  // namespace padhiscr

void showhiscores(longint newscore, longint newscore2)
{
    using namespace padhiscr;
    Hall h;
    take_blocks(h);
    setupchr(h);
    // The table must be loaded before the tests below. They are strict, so a tie with entry 10
    // does not qualify, and -1 cannot qualify because score_value() gives at least 0.
    readfile(h);
    // Player 2 is measured against the table as player 1's entry left it, so a lower result
    // never pushes a higher one out.
    if (newscore > score_value(get_sc(h, entries))) insertnewscore(h, newscore, 1);
    if (newscore2 > score_value(get_sc(h, entries))) insertnewscore(h, newscore2, 2);
    // Rendered only now, since the entries above may have changed names, scores and order.
    render_table(h);
    load_hall_picture();
    draw_table(h);
    Fade_Back(hfads);
    wait_key_or_button();
    Fade_Down(hfads);
    free_blocks(h);
}

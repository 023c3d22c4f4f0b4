// The images of a match (sprites, digit glyphs, banners), the field rebuild at every serve,
// the pause and the closing banners.
#include <string>

#include "match_state.h"

namespace {

constexpr byte digit_colour = 244;
constexpr byte banner_colour = 255;
constexpr word banner_ms = 2000;

// Cuts a w by h image from the screen's top left into a column-by-column sprite.
void cut(byte* sprite, integer x0, integer w, integer h)
{
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            sprite[x * h + y] = Get_Pixel(static_cast<integer>(x0 + x), static_cast<integer>(y));
}

// Waits for the keyboard's last code to be `code`; Esc ends the wait when `esc` is given.
bool wait_for_code(byte code, bool esc)
{
    for (;;) {
        const byte c = Get_ScanCode();
        if (c == code) return false;
        if (esc && c == scancode::esc) return true;
    }
}

}  // namespace

void Match::setupspr()
{
    RGB_All(0, 0, 0);
    Load_QBM("sprites.qbm", 0);
    cut(p1, 0, 6, 40);
    cut(p2, 6, 6, 40);
    cut(ball, 12, 7, 7);
}

void Match::setupnums()
{
    for (int n = 0; n < 10; ++n) {
        Write_Txt(std::string(1, static_cast<char>('0' + n)), 1, 1, digit_colour);
        cut(num + n * 49, 0, 7, 7);
    }
    Write_Txt(" ", 1, 1, 0);
}

void Match::setupstrs()
{
    const char* texts[5] = {"GAME OVER", " YOU WIN ", " P1 WINS ", " P2 WINS ", "  PAUSE  "};
    byte* banners[5] = {gamo, ywin, p1win, p2win, paus};
    for (int i = 0; i < 5; ++i) {
        Write_Txt(texts[i], 1, 1, banner_colour);
        cut(banners[i], 0, 72, 7);
    }
    Write_Txt("           ", 1, 1, 0);
}

// What is drawn before bg is taken belongs to the background; paddles, ball and clock are
// drawn after it and erased from it.
void Match::fadeupanddown()
{
    Fade_Down(fads);
    Load_QBM("ruckon.qbm", 0);
    for (int x = 0; x < mess_w; ++x)
        for (int y = 0; y < mess_h; ++y)
            mess[x * mess_h + y] =
                Get_Pixel(static_cast<integer>(mess_x0 + x), static_cast<integer>(mess_y0 + y));
    showscore1();
    showscore2();
    showlevel();
    drawlevel();
    F_Move(Scr_Mem(), bg, static_cast<word>(bg_bytes));
    showp1();
    showp2();
    showball();
    hr = 0;
    showtime();
    Fade_Back(fads);
    m1y = 100;
    m2y = 100;
    if (cpu == 0 || cpu == 1) Set_Mouse(320, 100);
    Clr_KbBuf();
}

// P must be released, pressed and released again; Esc while waiting for the press ends the
// match with its scores kept. No frames pass while paused.
void Match::pause()
{
    showball();
    delball();
    showmess();
    showbanner(paus);
    Clr_KbBuf();
    wait_for_code(scancode::released(scancode::p), false);
    if (wait_for_code(scancode::p, true)) endprog = 1;
    if (endprog != 1) wait_for_code(scancode::released(scancode::p), false);
    if (endprog == 1) return;
    restore(mess_x0, mess_y0, mess_w, mess_h);
}

void Match::you_win()
{
    showball();
    delball();
    showmess();
    if (cpu == 1) showbanner(ywin);
    if (cpu != 1 && sc1 >= sc2) showbanner(p1win);
    if (cpu != 1 && sc1 < sc2) showbanner(p2win);
    Delay(banner_ms);
    endprog = 1;
}

void Match::game_over()
{
    showball();
    delball();
    showmess();
    showbanner(gamo);
    Delay(banner_ms);
    endprog = 1;
}

// Copies a rectangle of bg back to the screen; the parts off the screen are skipped.
void Match::restore(integer x, integer y, integer w, integer h)
{
    int x0 = x, x1 = x + w;
    if (x0 < 0) x0 = 0;
    if (x1 > 320) x1 = 320;
    if (x0 >= x1) return;
    const int first = y < 0 ? 0 : y;
    const int end = y + h < 200 ? y + h : 200;
    if (first >= end) return;
    F_MoveRows(bg + first * 320 + x0, Scr_Mem() + first * 320 + x0, static_cast<word>(x1 - x0),
               static_cast<word>(end - first));
}

// The message area as the field picture had it, before anything was drawn on it.
void Match::showmess()
{
    for (int x = 0; x < mess_w; ++x)
        for (int y = 0; y < mess_h; ++y)
            Put_Pixel(static_cast<integer>(mess_x0 + x), static_cast<integer>(mess_y0 + y),
                      mess[x * mess_h + y]);
}

// A banner shows as dots on every other column and row; its unset pixels let the message
// area show between them.
void Match::showbanner(const byte* banner)
{
    for (int x = 0; x < 72; ++x)
        for (int y = 0; y < 7; ++y)
            if (const byte pixel = banner[x * 7 + y]; pixel != 0)
                Put_Pixel(static_cast<integer>(90 + 2 * x), static_cast<integer>(94 + 2 * y),
                          pixel);
}

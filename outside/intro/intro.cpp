// intro.exe: the title screen that `run` shows before the game, made with the kit. It fades in
// from black, stands for about four seconds and fades out; a key or the left button skips it.
#include <cmath>
#include <cstdio>
#include <string>

#include "pc/entries.h"
#include "protocol.h"
#include "runtime/dos.h"
#include "tarvo.h"

namespace {

constexpr int hold_frames = 210;  // three seconds at 70 frames a second
constexpr integer fade_step_ms = 8;

// Palette ranges of the title screen.
constexpr int sky_first = 16, sky_count = 64;    // backdrop gradient, top to bottom
constexpr int gold_first = 96, gold_count = 16;  // title letters, light to dark
constexpr int star_first = 120, star_count = 4;  // stars, faint to bright
constexpr int shadow = 130;
constexpr int floor_first = 140, floor_count = 32;  // perspective floor
constexpr int dim_text_colour = 201;

void set_palette()
{
    for (int i = 0; i < sky_count; ++i) {
        const double t = i / double(sky_count - 1);
        RGB(static_cast<integer>(sky_first + i), static_cast<integer>(4 + 20 * t),
            static_cast<integer>(2 + 6 * t), static_cast<integer>(18 + 22 * t));
    }
    for (int i = 0; i < gold_count; ++i) {
        const double t = i / double(gold_count - 1);
        RGB(static_cast<integer>(gold_first + i), static_cast<integer>(63 - 20 * t),
            static_cast<integer>(58 - 34 * t), static_cast<integer>(30 - 28 * t));
    }
    for (int i = 0; i < star_count; ++i) {
        const integer v = static_cast<integer>(24 + i * 13);
        RGB(static_cast<integer>(star_first + i), v, v, static_cast<integer>(v + (63 - v) / 2));
    }
    RGB(shadow, 2, 0, 8);
    for (int i = 0; i < floor_count; ++i) {
        const double t = i / double(floor_count - 1);
        RGB(static_cast<integer>(floor_first + i), static_cast<integer>(30 * t),
            static_cast<integer>(6 + 10 * t), static_cast<integer>(20 + 30 * t));
    }
    RGB(dim_text_colour, 40, 44, 58);
}

void draw_backdrop()
{
    for (int y = 0; y < 140; ++y) {
        // Ordered dither between neighbouring gradient entries keeps the bands soft.
        const double pos = y * (sky_count - 1) / 139.0;
        const int base = static_cast<int>(pos);
        const double frac = pos - base;
        for (int x = 0; x < 320; ++x) {
            const double threshold = ((x + 2 * y) % 4) / 4.0;
            const int entry =
                sky_first + std::min(sky_count - 1, base + (frac > threshold ? 1 : 0));
            Put_Pixel(static_cast<integer>(x), static_cast<integer>(y), static_cast<byte>(entry));
        }
    }
    // A fixed starfield from a small linear congruential sequence.
    unsigned seed = 1997;
    for (int i = 0; i < 90; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 320);
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % 130);
        Put_Pixel(static_cast<integer>(x), static_cast<integer>(y),
                  static_cast<byte>(star_first + i % star_count));
    }
    // The floor: lines that run to the horizon, darker far away.
    for (int y = 140; y < 200; ++y) {
        const int depth = (y - 140) * (floor_count - 1) / 59;
        const bool grid_row = ((y - 140) * (y - 140)) % 37 < 3;
        for (int x = 0; x < 320; ++x) {
            const int spread = (x - 160) * 60 / (y - 132);
            const bool grid_col = std::abs(spread % 24) < 2;
            const int entry = floor_first + (grid_row || grid_col ? floor_count - 1 : depth / 2);
            Put_Pixel(static_cast<integer>(x), static_cast<integer>(y), static_cast<byte>(entry));
        }
    }
}

// One character of the BIOS font, blown up to blocks of `scale` pixels, shaded top to bottom.
void draw_big_char(byte chr, int x0, int y0, int scale)
{
    Write_Chr(chr, 1, 1, 255);
    bool bits[8][8];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            bits[y][x] = Get_Pixel(static_cast<integer>(x), static_cast<integer>(y)) == 255;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            if (!bits[y][x]) continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const int px = x0 + x * scale + dx, py = y0 + y * scale + dy;
                    Put_Pixel(static_cast<integer>(px + 2), static_cast<integer>(py + 2), shadow);
                }
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            if (!bits[y][x]) continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const int py = y0 + y * scale + dy;
                    const int shade = (y * scale + dy) * (gold_count - 1) / (8 * scale - 1);
                    const bool edge = dx == 0 || dy == 0;
                    Put_Pixel(static_cast<integer>(x0 + x * scale + dx), static_cast<integer>(py),
                              static_cast<byte>(gold_first + (edge ? 0 : shade)));
                }
        }
}

void draw_big_text(const std::string& text, int y0, int scale)
{
    const int width = static_cast<int>(text.size()) * 8 * scale;
    int x = (320 - width) / 2;
    for (char c : text) {
        draw_big_char(static_cast<byte>(c), x, y0, scale);
        x += 8 * scale;
    }
}

// Small text goes through the BIOS at a cell and is copied where it belongs.
void draw_small_text(const std::string& text, int y0, byte colour)
{
    std::string line(40, ' ');
    Write_Txt(line, 1, 1, 0);
    Write_Txt(text, 1, 1, colour);
    const int width = static_cast<int>(text.size()) * 8;
    const int x0 = (320 - width) / 2;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < width; ++x) {
            const byte p = Get_Pixel(static_cast<integer>(x), static_cast<integer>(y));
            if (p) Put_Pixel(static_cast<integer>(x0 + x), static_cast<integer>(y0 + y), p);
        }
}

void draw_title()
{
    // The glyphs are taken from the top-left cell, which the backdrop then covers again.
    draw_big_text("RUCKON", 36, 5);
    draw_big_text("'97", 80, 2);
    draw_small_text("The Ruckon '97 Team presents", 104, dim_text_colour);
    draw_small_text("a bat-and-ball game for two", 116, dim_text_colour);
    // Restore the cell that the text routines used.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 320; ++x) {
            const double pos = y * (sky_count - 1) / 139.0;
            Put_Pixel(static_cast<integer>(x), static_cast<integer>(y),
                      static_cast<byte>(sky_first + static_cast<int>(pos)));
        }
}

bool skipped()
{
    if (Left_Button()) return true;
    if (!Key_Pressed()) return false;
    Clr_KbBuf();
    return true;
}

}  // namespace

int pc::intro_main(int argc, char** argv)
{
    if (!protocol::is_launch_token(argc, argv)) {
        static constexpr char line[] = "Type RUN to start!\n";
        dos::write(dos::standard_output, line, sizeof line - 1);
        return 0;
    }
    Kit_Boot("intro");
    Screen(19);
    set_palette();
    Save_Pal();
    RGB_All(0, 0, 0);
    draw_backdrop();
    draw_title();
    Fade_Back(fade_step_ms);
    for (int frame = 0; frame < hold_frames && !skipped(); ++frame) VRetrace();
    Save_Pal();
    Fade_Down(fade_step_ms);
    Halt(0);
}

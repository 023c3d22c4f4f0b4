// Preview tool: renders the picture files to PNG, plain and with the things the game draws on
// them (walls, numbers, paddles, ball, banner, menu lines, page text), to judge how they read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/png.h"
#include "host/video.h"
#include "padcreds.h"

namespace {

constexpr int w = 320;
constexpr int h = 200;

// A palette of 256 entries with three components from 0 to 63, and one palette index per pixel,
// row by row. Both start empty, so a view must be loaded, or copied from a loaded one, before use.
struct View {
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> pixels;

    // Clips to the screen, so text and sprites may hang over an edge; at has no such test, and its
    // callers must stay inside.
    void put(int x, int y, int c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) pixels[y * w + x] = static_cast<std::uint8_t>(c);
    }
    int at(int x, int y) const { return pixels[y * w + x]; }
    void set_entry(int i, int r, int g, int b)
    {
        palette[i * 3] = std::uint8_t(r);
        palette[i * 3 + 1] = std::uint8_t(g);
        palette[i * 3 + 2] = std::uint8_t(b);
    }
};

bool load(const std::string& path, View& s)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // 768 palette bytes and 320 * 200 = 64000 pixels. A file that cannot be opened reads as 0
    // bytes and fails here too, before s is changed.
    if (bytes.size() != 64768) return false;
    s.palette.assign(bytes.begin(), bytes.begin() + 768);
    s.pixels.assign(bytes.begin() + 768, bytes.end());
    return true;
}

std::uint32_t eight_bit(const View& s, int index)
{
    // Adding 31, just under half of 63, rounds to the nearest: 63 gives 255, and 32 gives 8191 /
    // 63 = 130.
    const auto c = [&](int k) { return std::uint32_t((s.palette[index * 3 + k] * 255 + 31) / 63); };
    return 0xFF000000u | c(0) << 16 | c(1) << 8 | c(2);
}

// Writes the screen (or a part of it) at `scale` times its size, each pixel a square.
void save(const View& s, const std::string& path, int scale, int x0 = 0, int y0 = 0, int cw = w,
          int ch = h)
{
    // Dividing output coordinates by scale repeats each source pixel: at scale 8, columns 0 to 7
    // read x0 and column 8 reads x0 + 1. The part asked for must lie inside the screen.
    std::vector<std::uint32_t> out(std::size_t(cw * scale) * std::size_t(ch * scale));
    for (int y = 0; y < ch * scale; ++y)
        for (int x = 0; x < cw * scale; ++x)
            out[std::size_t(y) * std::size_t(cw * scale) + std::size_t(x)] =
                eight_bit(s, s.at(x0 + x / scale, y0 + y / scale));
    if (!host::write_png(path, out.data(), cw * scale, ch * scale))
        std::fprintf(stderr, "picturepreview: cannot write %s\n", path.c_str());
}

// How many times larger the zoomed copies are; 0 writes none.
int zoom = 0;

// A view for the documentation, and its zoomed copy for a closer look.
void view(const View& s, const std::string& out, const std::string& name)
{
    save(s, out + "/" + name + ".png", 1);
    if (zoom > 0) save(s, out + "/" + name + "@" + std::to_string(zoom) + ".png", zoom);
}

// A view only for a closer look.
void extra(const View& s, const std::string& out, const std::string& name)
{
    if (zoom > 0) save(s, out + "/" + name + "@" + std::to_string(zoom) + ".png", zoom);
}

// Text as the game draws it: the top seven rows of each 8x8 glyph, one screen pixel on every
// other column and row.
void dotted(View& s, int x0, int y0, const std::string& text, int colour, int columns = 8)
{
    for (std::size_t k = 0; k < text.size(); ++k) {
        const std::uint8_t* glyph = host::vga_font_8x8[static_cast<std::uint8_t>(text[k])];
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < columns; ++x)
                if (glyph[y] & (0x80 >> x)) s.put(x0 + 2 * (8 * int(k) + x), y0 + 2 * y, colour);
    }
}

void digits(View& s, int x0, int y0, const std::string& text)
{
    for (std::size_t k = 0; k < text.size(); ++k)
        dotted(s, x0 + 16 * int(k), y0, text.substr(k, 1), 244, 7);
}

void hline(View& s, int y, int x0, int x1)
{
    for (int x = x0; x <= x1; ++x) s.put(x, y, 240);
}
void vline(View& s, int x, int y0, int y1)
{
    for (int y = y0; y <= y1; ++y) s.put(x, y, 241);
}

void paddle(View& s, const View& sheet, int sheet_x, int screen_x, int middle)
{
    // A middle of 64 covers rows 44 to 83. Index 0 is not skipped, which works because the sheet's
    // paddle corners already hold pixels of the field.
    for (int x = 0; x < 6; ++x)
        for (int r = 0; r < 40; ++r) s.put(screen_x + x, middle - 20 + r, sheet.at(sheet_x + x, r));
}

void ball(View& s, const View& sheet, int bx, int by)
{
    // The same table as ball_rows in sprites.cpp; if the two differ, the ball loses pixels or
    // gains some of index 0. by is the middle row: 77 covers rows 74 to 80.
    constexpr int rows[7][2] = {{2, 3}, {1, 5}, {0, 6}, {0, 6}, {1, 6}, {1, 5}, {2, 3}};
    for (int c = 0; c < 7; ++c)
        for (int j = rows[c][0]; j <= rows[c][1]; ++j)
            s.put(bx + c, by + j - 3, sheet.at(12 + c, j));
}

void match_views(const View& field, const View& sheet, const std::string& out)
{
    // A fresh copy for each view keeps their drawings apart. Sprite indices go straight in because
    // the sheet shares the field's palette.
    View m = field;
    digits(m, 32, 182, "0004000");
    digits(m, 180, 4, "0012300");
    digits(m, 260, 182, "08");
    vline(m, 100, 75, 125);
    vline(m, 220, 75, 125);
    hline(m, 50, 100, 220);
    hline(m, 150, 100, 220);
    // Drawn after the vertical walls, so the crossings at columns 100 and 220 take the horizontal
    // colour.
    hline(m, 100, 100, 220);
    digits(m, 32, 4, "027");
    paddle(m, sheet, 0, 5, 64);
    paddle(m, sheet, 6, 309, 131);
    ball(m, sheet, 236, 77);
    view(m, out, "field");

    View b = field;
    digits(b, 32, 182, "0031500");
    digits(b, 180, 4, "0052700");
    digits(b, 260, 182, "03");
    digits(b, 32, 4, "000");
    dotted(b, 90, 94, "GAME OVER", 255);
    ball(b, sheet, 157, 180);
    paddle(b, sheet, 0, 5, 180);
    paddle(b, sheet, 6, 309, 100);
    extra(b, out, "banner");

    View sprites = field;
    // Paddle columns 0 to 11 are copied whole; index 0 around the ball is left out so the field
    // shows there. The part saved, 26 by 44, becomes 208 by 352.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 19; ++x)
            if (sheet.at(x, y) != 0 || x < 12) sprites.put(x + 150, y + 80, sheet.at(x, y));
    save(sprites, out + "/sprites.png", 8, 146, 78, 26, 44);
}

void menu_view(const View& field, const std::string& out)
{
    View m = field;
    const char* labels[] = {"START",  "ONE PLAYER", "P1 MOUSE",     "KEYB SENS 1", "NORMAL",
                            "30 SEC", "MUSIC ON",   "HALL OF FAME", "CREDITS",     "EXIT"};
    for (int k = 0; k < 10; ++k) {
        const std::string label = labels[k];
        // A letter takes 16 pixels, so 8 per letter is half the width: START begins at column 160
        // - 40 = 120. Each line has its own palette entry, so its brightness can be set alone.
        dotted(m, 160 - 8 * int(label.size()), 4 + 20 * k, label, 245 + k);
        m.set_entry(245 + k, 63, 63, 63);
    }
    // These two must follow the loop, which sets the same entries to full white: KEYB SENS 1 goes
    // down to about half and START to about three quarters.
    m.set_entry(248, 32, 32, 32);
    m.set_entry(245, 47, 47, 47);
    view(m, out, "menu");
}

void credits_view(const View& credits, const std::string& out)
{
    View c = credits;
    c.set_entry(250, 63, 63, 63);
    dotted(c, 18, 4, padcreds::line_text(1), 250);
    dotted(c, 18, 24, padcreds::line_text(2), 250);
    for (int n = 3; n <= 6; ++n) dotted(c, 10, 84 + 20 * (n - 1), padcreds::line_text(n), 250);
    view(c, out, "credits");
}

void hall_views(const View& hall, const std::string& out)
{
    View t = hall;
    t.set_entry(250, 63, 63, 63);
    const char* names[] = {"ACE",  "BLOCKER", "CHAMP", "DASH", "EDGE",
                           "FLIP", "GRIT",    "HOOK",  "IRIS", "JOLT"};
    for (int n = 0; n < 10; ++n) {
        dotted(t, 15, 4 + 20 * n, names[n], 250);
        // The numbers run from 98000 down to 17000, five digits throughout, so the fixed 00 makes
        // seven-digit scores.
        dotted(t, 196, 4 + 20 * n, "00" + std::to_string(98000 - 9000 * n), 250);
    }
    view(t, out, "hall");

    View e = hall;
    e.set_entry(250, 63, 63, 63);
    dotted(e, 16, 4, "ENTER YOUR NAME P1", 250);
    dotted(e, 90, 94, "RUCK", 250);
    // The cursor follows the four letters: its dots sit on columns 154 to 166 of row 106, the last
    // row of the glyphs.
    for (int x = 0; x < 7; ++x) e.put(90 + 16 * 4 + 2 * x, 94 + 12, 251);
    extra(e, out, "hall_entry");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: picturepreview GAME_DIR OUT_DIR [ZOOM]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string out = argv[2];
    // Set before the first view, since view and extra read it. Text that is not a number gives 0.
    zoom = argc == 4 ? std::atoi(argv[3]) : 0;
    View field, sheet, credits, hall;
    if (!load(dir + "/ruckon.qbm", field) || !load(dir + "/sprites.qbm", sheet) ||
        !load(dir + "/credits.qbm", credits) || !load(dir + "/hall.qbm", hall)) {
        std::fprintf(stderr, "picturepreview: the picture files in %s are missing or short\n",
                     dir.c_str());
        return 1;
    }
    extra(field, out, "field_plain");
    extra(hall, out, "hall_plain");
    extra(credits, out, "credits_plain");
    match_views(field, sheet, out);
    menu_view(field, out);
    credits_view(credits, out);
    hall_views(hall, out);
    return 0;
}

// The hall of fame: ten bars of dark glass, one for each entry, the ranks on gold, silver and
// bronze badges at their left. The names go on the bars from column 15 and the scores from
// column 196, one entry every 20 rows from row 4; entries 5 and 6 share one taller plate, which
// also carries the name-entry field (rows 94 to 106, columns 90 to 246). Every text keeps two
// pixels of clear glass around it.
#include <string>

#include "pictures.h"
#include "style.h"

namespace pictures {

namespace {

constexpr int entries = 10;
constexpr int first_row = 4;
constexpr int row_step = 20;
constexpr int text_rows = 13;
constexpr int margin = 2;
constexpr int shared_entry = 4;  // entries 5 and 6, counted from 0

void set_roles(Picture& pic)
{
    for (int i = 192; i < 256; ++i) pic.set_entry(i, {0, 0, 0});
    pic.set_entry(text_colour, {63, 63, 63});
    pic.set_entry(cursor_colour, {63, 50, 12});
}

double hall_calm(int x, int)
{
    return (x > 10 && x < 312) ? 0.9 : 0.4;
}

int entry_top(int n)
{
    return first_row + row_step * n;
}

// The plate of entry n: its rim one pixel beyond the margin round the text.
Plate bar(int first, int last)
{
    return {11, entry_top(first) - margin - 1, 309, entry_top(last) + text_rows + margin, 2};
}

void paint_bars(Picture& pic, const Style& style)
{
    for (int n = 0; n < entries; ++n) {
        const bool shared = n == shared_entry;
        sunken_panel(pic, bar(n, shared ? n + 1 : n), style.glass, style.cyan, 0.30);
        if (shared) ++n;
    }
}

void paint_badges(Picture& pic, const Style& style)
{
    for (int n = 0; n < entries; ++n) {
        const int top = entry_top(n);
        const Ramp& metal = n == 0 ? style.gold : n == 2 ? style.red : style.steel;
        const double face = n < 3 ? 0.55 : 0.30;
        raised_plate(pic, {0, top - 1, 9, top + 13, 2}, metal, 1, face,
                     40u + static_cast<unsigned>(n));
        const std::string rank = std::to_string(n + 1);
        const int x = 5 - small_text_width(rank.c_str()) / 2;
        small_text(pic, x, top + 4, rank.c_str(), style.star.index(15), style.steel.index(2));
    }
}

void paint_right_rail(Picture& pic, const Style& style)
{
    constexpr double profile[] = {0.10, 0.55, 0.85, 0.45, 0.20};
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < 5; ++i) shade(pic, style.steel, 314 + i + 1, y, profile[i]);
}

}  // namespace

Picture make_hall()
{
    Picture pic;
    const Style style = make_style(pic);
    set_roles(pic);
    paint_sky(pic, style, 2024, hall_calm);
    paint_right_rail(pic, style);
    chrome_bar(pic, style, 0, 319, 0, 1);
    paint_bars(pic, style);
    paint_badges(pic, style);
    return pic;
}

}  // namespace pictures

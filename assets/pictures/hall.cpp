// The hall of fame: ten bars of dark glass, one for each entry, with the ranks on brass, silver
// and bronze badges at the left; the names go on the bars from column 15, the scores from 196.
#include <cmath>
#include <string>

#include "pictures.h"
#include "style.h"

namespace pictures {

namespace {

constexpr int entries = 10;
constexpr int first_row = 4;
constexpr int row_step = 20;

void set_roles(Picture& pic)
{
    for (int i = 192; i < 256; ++i) pic.set_entry(i, {0, 0, 0});
    pic.set_entry(text_colour, {63, 63, 63});
    pic.set_entry(cursor_colour, {63, 50, 12});
}

double hall_calm(int x, int)
{
    return (x > 12 && x < 312) ? 0.9 : 0.4;
}

void paint_bars(Picture& pic, const Style& style)
{
    for (int n = 0; n < entries; ++n) {
        const int top = first_row + row_step * n;
        sunken_panel(pic, {14, top - 2, 311, top + 14, 4}, style.glass, style.cyan);
        for (int x = 164; x <= 190; x += 4) pic.put(x, top + 9, style.steel.index(9));
    }
}

void paint_badges(Picture& pic, const Style& style)
{
    for (int n = 0; n < entries; ++n) {
        const int top = first_row + row_step * n;
        const Ramp& metal = n == 0 ? style.gold : n == 1 ? style.steel : n == 2 ? style.red : style.steel;
        const double face = n < 3 ? 0.55 : 0.30;
        raised_plate(pic, {1, top - 1, 12, top + 12, 3}, metal, 2, face, 40u + static_cast<unsigned>(n));
        const std::string rank = std::to_string(n + 1);
        const int x = 7 - small_text_width(rank.c_str()) / 2 - (rank.size() > 1 ? 0 : 1);
        small_text(pic, x, top + 3, rank.c_str(), style.star.index(15), style.steel.index(2));
    }
}

}  // namespace

Picture make_hall()
{
    Picture pic;
    const Style style = make_style(pic);
    set_roles(pic);
    paint_sky(pic, style, 2024, hall_calm);
    chrome_bar(pic, style, 0, 319, 0, 1);
    chrome_bar(pic, style, 0, 319, 199, 1);
    paint_bars(pic, style);
    paint_badges(pic, style);
    return pic;
}

}  // namespace pictures

// The hall of fame: ten bars of dark glass, one for each entry, with a trophy etched faintly
// through them and the ranks on gold, silver and bronze badges at the left; the names go on the
// bars from column 15, the scores from column 196.
#include <cmath>
#include <string>

#include "pictures.h"
#include "style.h"

namespace pictures {

namespace {

constexpr int entries = 10;
constexpr int first_row = 4;
constexpr int row_step = 20;
constexpr double trophy_x = 177.5;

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

Plate bar(int n)
{
    const int top = first_row + row_step * n;
    return {14, top - 2, 311, top + 14, 4};
}

// The trophy's outline: a bowl with two handles on a stem with a knob, on a two-step plinth.
bool in_trophy(int x, int y)
{
    const double dx = std::abs(x + 0.5 - trophy_x);
    const double py = y + 0.5;
    if (py >= 20 && py < 27) return dx < 38;
    if (py >= 27 && py < 86) {
        const double t = (py - 24) / 62;
        if (dx < 34 * std::sqrt(std::max(0.0, 1 - t * t))) return true;
    }
    const double hx = dx - 36;
    const double hy = py - 46;
    const double ring = std::sqrt(hx * hx + hy * hy);
    if (dx > 30 && ring > 10 && ring < 15) return true;
    if (py >= 86 && py < 124) return dx < (std::abs(py - 102) < 4 ? 9 : 5);
    if (py >= 124 && py < 136) return dx < 22;
    if (py >= 136 && py < 154) return dx < 30;
    return false;
}

void paint_bars(Picture& pic, const Style& style)
{
    for (int n = 0; n < entries; ++n) {
        const Plate plate = bar(n);
        sunken_panel(pic, plate, style.glass, style.cyan, 0.30);
        for (int y = plate.y0; y <= plate.y1; ++y) {
            for (int x = plate.x0; x <= plate.x1; ++x) {
                double facing = 0;
                if (plate.depth(x, y, &facing) < 1.5 || !in_trophy(x, y)) continue;
                const bool edge = !in_trophy(x - 1, y) || !in_trophy(x + 1, y) ||
                                  !in_trophy(x, y - 1) || !in_trophy(x, y + 1);
                shade(pic, style.glass, x, y, edge ? 0.85 : 0.42);
            }
        }
    }
}

void paint_badges(Picture& pic, const Style& style)
{
    for (int n = 0; n < entries; ++n) {
        const int top = first_row + row_step * n;
        const Ramp& metal = n == 0 ? style.gold : n == 2 ? style.red : style.steel;
        const double face = n < 3 ? 0.55 : 0.30;
        raised_plate(pic, {1, top - 1, 12, top + 12, 3}, metal, 2, face,
                     40u + static_cast<unsigned>(n));
        const std::string rank = std::to_string(n + 1);
        const int x = 7 - small_text_width(rank.c_str()) / 2 - (rank.size() > 1 ? 0 : 1);
        small_text(pic, x, top + 3, rank.c_str(), style.star.index(15), style.steel.index(2));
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
    chrome_bar(pic, style, 0, 319, 199, 1);
    paint_bars(pic, style);
    paint_badges(pic, style);
    return pic;
}

}  // namespace pictures

// The credits page: the title in polished chrome and brass between two panes of dark glass, the
// upper one for the notice of rights and the makers' name, the lower one for the four roles.
#include <cmath>

#include "pictures.h"
#include "style.h"

namespace pictures {

namespace {

// Rows 4 to 36 (columns 18 to 302) and 124 to 196 (columns 10 to 310) carry the page's text,
// with two pixels of clear glass round it inside each pane's rim; the title lives in between.
constexpr Plate upper_pane{10, 1, 309, 39, 5};
constexpr Plate lower_pane{2, 121, 317, 199, 5};

double credits_calm(int, int y)
{
    return (y < 42 || y > 118) ? 1.0 : 0.0;
}

void set_roles(Picture& pic)
{
    for (int i = 192; i < 256; ++i) pic.set_entry(i, {0, 0, 0});
    pic.set_entry(text_colour, {63, 63, 63});
    pic.set_entry(cursor_colour, {63, 52, 14});
}

// A ball flying off a paddle beneath the title, its trail fading behind it.
void paint_rally(Picture& pic, const Style& style)
{
    for (int x = 44; x <= 275; ++x) {
        const double fade = smoothstep(44, 250, x);
        shade(pic, style.cyan, x, 109, 0.15 + 0.55 * fade);
        shade(pic, style.cyan, x, 110, 0.05 + 0.30 * fade);
    }
    for (int y = 100; y <= 117; ++y)
        for (int x = 34; x <= 37; ++x) {
            constexpr double across[] = {0.5, 0.95, 0.65, 0.3};
            const bool cap = y < 102 || y > 115;
            shade(pic, cap ? style.steel : style.cyan, x, y, across[x - 34]);
        }
    for (int y = 104; y <= 115; ++y)
        for (int x = 278; x <= 290; ++x) {
            const double nx = (x + 0.5 - 284) / 6.0;
            const double ny = (y + 0.5 - 110) / 6.0;
            const double r2 = nx * nx + ny * ny;
            if (r2 > 1) continue;
            const double nz = std::sqrt(1 - r2);
            const double v = 0.15 + 0.8 * std::max(0.0, -0.55 * nx - 0.6 * ny + 0.58 * nz);
            shade(pic, style.pearl, x, y, v);
        }
}

}  // namespace

Picture make_credits()
{
    Picture pic;
    const Style style = make_style(pic);
    set_roles(pic);
    paint_sky(pic, style, 4711, credits_calm);
    sunken_panel(pic, upper_pane, style.glass, style.cyan);
    sunken_panel(pic, lower_pane, style.glass, style.cyan);
    corner_rivets(pic, style, upper_pane, 2);
    corner_rivets(pic, style, lower_pane, 2);
    Lettering title{"RUCKON", 0, 49, 4.8, 7, 3, 0.22, 4.0};
    Lettering year{"'97", 0, 49, 4.8, 7, 3, 0.22, 4.0};
    const int gap = 10;
    const int total = lettering_width(title) + gap + lettering_width(year);
    const int left = (width - total) / 2;
    const int year_left = left + lettering_width(title) + gap;
    title.x = left;
    year.x = year_left;
    paint_lettering(pic, title, style.steel, style.sky, 0.02);
    paint_lettering(pic, year, style.gold, style.sky, 0.02);
    paint_rally(pic, style);
    sparkle(pic, style.star, left + 9, 52, 6);
    sparkle(pic, style.star, year_left + lettering_width(year) - 16, 54, 5);
    sparkle(pic, style.star, left + 150, 95, 4);
    return pic;
}

}  // namespace pictures

// The field: the night arena in which a match is played, and the menu's backdrop. Paddle lanes
// run down both sides, four display plates sit in the corners, and a pane of dark glass fills the
// middle. Every text of the match and the menu has two pixels of clear glass round it. No pixel
// uses an entry from 240 up, so only a level's walls are walls.
#include <cmath>

#include "pictures.h"
#include "style.h"

namespace pictures {

namespace {

// Where the match draws its numbers, 13 rows high. The score windows are long enough to hold
// the menu's first and last lines, which share their rows.
constexpr Plate clock_glass{28, 1, 80, 19, 2};
constexpr Plate score2_glass{116, 1, 292, 19, 2};
constexpr Plate score1_glass{28, 179, 203, 199, 2};
constexpr Plate level_glass{256, 179, 292, 199, 2};

// The walls' area and the banners of a match, and the menu's lines 2 to 9 (rows 24 to 176, the
// widest from column 64 to 255). Its bottom rim is the top rim of the lower windows.
constexpr Plate message_pane{61, 21, 258, 179, 8};

void set_roles(Picture& pic)
{
    pic.set_entry(horizontal_wall, {40, 63, 63});
    pic.set_entry(vertical_wall, {26, 56, 63});
    pic.set_entry(242, {20, 20, 28});
    pic.set_entry(243, {20, 20, 28});
    pic.set_entry(digit_colour, {63, 46, 10});
    for (int i = first_menu_line; i <= last_menu_line; ++i) pic.set_entry(i, {63, 63, 63});
    pic.set_entry(banner_colour, {63, 63, 34});
}

double field_calm(int x, int y)
{
    const double centre = 1 - smoothstep(78, 112, std::abs(x - 159.5));
    const double middle = 1 - smoothstep(0, 14, std::abs(y - 100.0) - 60);
    return std::max(0.55 * centre, 0.9 * centre * middle);
}

// A lane is the same in every row, so a paddle's rounded ends can borrow its colours.
constexpr double lane_profile[] = {0.58, 0.05, 0.10, 0.13, 0.15, 0.16, 0.17, 0.19, 0.36, 0.26};

void paint_frame_and_lanes(Picture& pic, const Style& style)
{
    constexpr double frame_profile[] = {0.30, 0.85, 0.45};
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < 3; ++i) {
            pic.put(i, y, style.steel.index(static_cast<int>(frame_profile[i] * 31)));
            pic.put(317 + i, y, style.steel.index(static_cast<int>(frame_profile[2 - i] * 31)));
        }
        for (int i = 0; i < 10; ++i) {
            const int index =
                style.steel.index(static_cast<int>(std::lround(lane_profile[i] * 31)));
            pic.put(3 + i, y, index);
            pic.put(307 + i, y, index);
        }
        if (y % 10 == 5) {
            const int tick = style.steel.index(y % 50 == 5 ? 28 : 20);
            pic.put(12, y, tick);
            pic.put(307, y, tick);
        }
    }
}

void paint_clock_icon(Picture& pic, const Style& style, int cx, int cy)
{
    for (int y = cy - 6; y <= cy + 6; ++y) {
        for (int x = cx - 6; x <= cx + 6; ++x) {
            const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy) + 0.0);
            if (d < 4.3)
                shade(pic, style.glass, x, y, 0.25 - 0.04 * d);
            else if (d < 5.6)
                shade(pic, style.gold, x, y, 0.75 - 0.35 * ((x - cx) + (y - cy)) / 6.0);
        }
    }
    for (int i = 0; i <= 3; ++i) pic.put(cx, cy - i, style.gold.index(21));
    for (int i = 1; i <= 2; ++i) pic.put(cx + i, cy, style.gold.index(18));
    pic.put(cx, cy - 5, style.gold.index(23));
}

// The housings of the display windows, under the middle pane's edges.
void paint_housings(Picture& pic, const Style& style)
{
    chrome_bar(pic, style, 13, 306, 0, 3);
    chrome_bar(pic, style, 13, 306, 197, 3);
    raised_plate(pic, {14, -9, 85, 20, 8}, style.steel, 3, 0.28, 11);
    raised_plate(pic, {110, -9, 305, 20, 8}, style.steel, 3, 0.28, 12);
    raised_plate(pic, {14, 178, 209, 208, 8}, style.steel, 3, 0.28, 13);
    raised_plate(pic, {251, 178, 305, 208, 8}, style.steel, 3, 0.28, 14);
}

void paint_hud(Picture& pic, const Style& style)
{
    for (const Plate& glass : {clock_glass, score2_glass, score1_glass, level_glass})
        sunken_panel(pic, glass, style.glass, style.cyan);
    paint_clock_icon(pic, style, 21, 10);
    small_text(pic, 295, 8, "P2", style.red.index(17), style.steel.index(3));
    small_text(pic, 18, 186, "P1", style.cyan.index(17), style.steel.index(3));
    small_text(pic, 295, 186, "LV", style.gold.index(20), style.steel.index(3));
}

// A ringed planet far off between the left lane and the middle pane, lit from the upper right and
// kept dim so the ball stays the brightest thing in play.
void paint_planet(Picture& pic, const Style& style, double cx, double cy, double r)
{
    const Noise bands(77);
    const auto ring = [&](int x, int y) {
        const double u = (x + 0.5 - cx) / (r * 1.75);
        const double v = (y + 0.5 - cy - (x + 0.5 - cx) * 0.18) / (r * 0.36);
        return u * u + v * v;
    };
    for (int y = static_cast<int>(cy - 2 * r); y <= static_cast<int>(cy + 2 * r); ++y) {
        for (int x = static_cast<int>(cx - 2 * r); x <= static_cast<int>(cx + 2 * r); ++x) {
            const double nx = (x + 0.5 - cx) / r;
            const double ny = (y + 0.5 - cy) / r;
            const double d2 = nx * nx + ny * ny;
            const double e = ring(x, y);
            const bool on_ring = e > 0.78 && e < 1.0;
            const bool front = (y + 0.5 - cy - (x + 0.5 - cx) * 0.18) > 0;
            if (d2 < 1 && !(on_ring && front)) {
                const double nz = std::sqrt(1 - d2);
                const double light = std::max(0.0, 0.62 * nx - 0.48 * ny + 0.62 * nz);
                const double stripe = bands.fbm(1.5, (ny + 0.3 * nx) * 5, 3) - 0.5;
                shade(pic, style.sky, x, y, 0.05 + 0.62 * light * light + 0.14 * stripe * light);
            } else if (on_ring) {
                const double shadow = (d2 < 1.25 && !front) ? 0.4 : 1.0;
                shade(pic, style.steel, x, y,
                      (0.10 + 0.22 * (1 - std::abs(e - 0.89) * 8)) * shadow);
            }
        }
    }
}

// The pane is darker than the sky around it, with a faint reflection at its top and rivets in
// its corners; its rim glows dimly so the walls, far brighter, stand out against it.
void paint_message_pane(Picture& pic, const Style& style)
{
    const Plate& p = message_pane;
    for (int y = p.y0; y <= p.y1; ++y) {
        for (int x = p.x0; x <= p.x1; ++x) {
            double facing = 0;
            const double d = p.depth(x, y, &facing);
            if (d <= 0) continue;
            if (d < 1) {
                shade(pic, style.cyan, x, y, facing > 0.1 ? 0.18 : 0.30);
                continue;
            }
            const double t = double(y - p.y0) / (p.y1 - p.y0);
            const double reflection = 0.16 * (1 - smoothstep(0.0, 0.35, t));
            const double glow = 0.08 * smoothstep(4, 0, d);
            shade(pic, style.glass, x, y, 0.10 + reflection + glow);
        }
    }
    corner_rivets(pic, style, p, 5);
}

}  // namespace

Picture make_field()
{
    Picture pic;
    const Style style = make_style(pic);
    set_roles(pic);
    paint_sky(pic, style, 1997, field_calm);
    paint_planet(pic, style, 37, 124, 11);
    paint_frame_and_lanes(pic, style);
    paint_housings(pic, style);
    paint_message_pane(pic, style);
    paint_hud(pic, style);
    return pic;
}

}  // namespace pictures

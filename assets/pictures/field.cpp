// The field: the night arena in which a match is played, and the menu's backdrop. Paddle lanes
// run down both sides, four display plates sit in the corners, and the walls' area in the middle
// is a pane of dark glass. No pixel uses an entry from 240 up, so only a level's walls are walls.
#include <cmath>

#include "pictures.h"
#include "style.h"

namespace pictures {

namespace {

// Where the match draws its numbers, 13 rows high. The score windows are long enough to hold
// the menu's first and last lines, which share their rows.
constexpr Plate clock_glass{29, 2, 79, 18, 2};
constexpr Plate score2_glass{116, 2, 291, 18, 2};
constexpr Plate score1_glass{28, 180, 203, 197, 2};
constexpr Plate level_glass{257, 180, 291, 197, 2};

// The walls' area, where the banners and the level's walls appear.
constexpr Plate message_pane{88, 41, 232, 159, 8};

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

// A round recess where a served ball waits, centred on the ball: columns 157 to 163, rows 17
// to 23 at the top and 177 to 183 at the bottom.
void paint_cradle(Picture& pic, const Style& style, double cx, double cy)
{
    constexpr double radius = 5.8;
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y) {
        for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1;
             ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > radius) continue;
            if (d > radius - 1.3)
                shade(pic, style.steel, x, y, 0.06 + 0.30 * std::max(0.0, (dx + dy) / (1.41 * d)));
            else
                shade(pic, style.glass, x, y, 0.10 + 0.10 * (1 - d / radius));
        }
    }
}

void paint_hud(Picture& pic, const Style& style)
{
    chrome_bar(pic, style, 13, 306, 0, 3);
    chrome_bar(pic, style, 13, 306, 197, 3);
    raised_plate(pic, {14, -9, 85, 21, 8}, style.steel, 3, 0.28, 11);
    raised_plate(pic, {110, -9, 305, 21, 8}, style.steel, 3, 0.28, 12);
    raised_plate(pic, {14, 178, 209, 208, 8}, style.steel, 3, 0.28, 13);
    raised_plate(pic, {251, 178, 305, 208, 8}, style.steel, 3, 0.28, 14);
    for (const Plate& glass : {clock_glass, score2_glass, score1_glass, level_glass})
        sunken_panel(pic, glass, style.glass, style.cyan);
    paint_cradle(pic, style, 160.5, 20.5);
    paint_cradle(pic, style, 160.5, 180.5);
    paint_clock_icon(pic, style, 21, 10);
    small_text(pic, 295, 8, "P2", style.red.index(17), style.steel.index(3));
    small_text(pic, 18, 186, "P1", style.cyan.index(17), style.steel.index(3));
    small_text(pic, 295, 186, "LV", style.gold.index(20), style.steel.index(3));
}

// A ringed planet far off in the left half, lit from the upper right and kept dim so the ball
// stays the brightest thing in play.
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
    paint_planet(pic, style, 46, 124, 17);
    paint_message_pane(pic, style);
    paint_frame_and_lanes(pic, style);
    paint_hud(pic, style);
    return pic;
}

}  // namespace pictures

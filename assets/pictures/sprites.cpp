// The sprite sheet: the two paddles and the ball at the places the match cuts them from, shaded
// in the field's palette. Everything else on the sheet is index 0.
#include <cmath>

#include "pictures.h"
#include "style.h"

namespace pictures {

namespace {

constexpr int paddle_w = 6;
constexpr int paddle_h = 40;
constexpr int paddle1_x = 0;
constexpr int paddle2_x = 6;
constexpr int ball_x = 12;

// The ball is drawn through a fixed mask: the first and last sprite row it covers per column.
constexpr int ball_rows[7][2] = {{2, 3}, {1, 5}, {0, 6}, {0, 6}, {1, 6}, {1, 5}, {2, 3}};

// The field's lanes hold paddle 1 in columns 5 to 10 and paddle 2 in columns 309 to 314.
constexpr int lane1_x = 5;
constexpr int lane2_x = 309;

bool paddle_corner(int x, int y)
{
    return (x == 0 || x == paddle_w - 1) && (y == 0 || y == paddle_h - 1);
}

// A rod lit from the upper left: chrome caps at both ends, a coloured core with two grip
// grooves, a bright edge along its left side.
void paint_paddle(Picture& sheet, const Picture& field, const Style& style, const Ramp& core,
                  int sheet_x, int lane_x)
{
    constexpr double across[paddle_w] = {0.55, 0.98, 0.80, 0.60, 0.42, 0.22};
    for (int y = 0; y < paddle_h; ++y) {
        for (int x = 0; x < paddle_w; ++x) {
            if (paddle_corner(x, y)) {
                sheet.put(sheet_x + x, y, field.at(lane_x + x, 100));
                continue;
            }
            const bool cap = y < 4 || y >= paddle_h - 4;
            const bool seam = y == 4 || y == paddle_h - 5;
            const bool groove = y == 13 || y == 26;
            double v = across[x];
            if (y == 0 || y == paddle_h - 1) v *= 0.7;
            const Ramp& ramp = cap || seam ? style.steel : core;
            if (seam) v *= 0.35;
            if (groove) v *= 0.55;
            if (!cap && !seam) v *= 0.92 - 0.12 * std::abs(y - 19.5) / 20.0;
            sheet.put(sheet_x + x, y,
                      ramp.index(static_cast<int>(std::lround(v * (ramp.count - 1)))));
        }
    }
}

// A pearl lit from the upper left, with a white glint and a darker rim below and to the right.
void paint_ball(Picture& sheet, const Style& style)
{
    for (int c = 0; c < 7; ++c) {
        for (int j = ball_rows[c][0]; j <= ball_rows[c][1]; ++j) {
            const double nx = (c + 0.5 - 3.5) / 3.6;
            const double ny = (j + 0.5 - 3.5) / 3.6;
            const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
            const double diffuse = std::max(0.0, -0.55 * nx - 0.60 * ny + 0.58 * nz);
            double v = 0.18 + 0.78 * diffuse;
            if (c == 2 && j == 1) v = 1.0;
            const int level = static_cast<int>(std::lround(v * (style.pearl.count - 1)));
            sheet.put(ball_x + c, j, style.pearl.index(level));
        }
    }
}

}  // namespace

Picture make_sprites(const Picture& field)
{
    Picture sheet;
    const Style style = make_style(sheet);
    sheet.palette = field.palette;
    paint_paddle(sheet, field, style, style.cyan, paddle1_x, lane1_x);
    paint_paddle(sheet, field, style, style.red, paddle2_x, lane2_x);
    paint_ball(sheet, style);
    return sheet;
}

}  // namespace pictures

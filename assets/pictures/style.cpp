// The look that the four pictures share.
#include "style.h"

#include <cmath>
#include <vector>

namespace pictures {

Style make_style(Picture& pic)
{
    Style s;
    s.sky = make_ramp(pic, 1, 48,
                      {{0, 0, 0}, {1, 1, 6}, {3, 3, 12}, {6, 5, 18}, {11, 7, 25}, {18, 9, 31},
                       {27, 12, 37}, {38, 18, 43}, {50, 30, 50}});
    s.star = make_ramp(pic, 49, 16, {{5, 6, 14}, {22, 26, 40}, {44, 48, 60}, {63, 63, 63}});
    s.steel = make_ramp(pic, 65, 32,
                        {{2, 3, 6}, {9, 11, 16}, {20, 23, 30}, {34, 38, 45}, {50, 53, 58},
                         {63, 63, 63}});
    s.glass = make_ramp(pic, 97, 16, {{0, 0, 2}, {2, 4, 9}, {6, 10, 17}, {13, 18, 27}});
    s.gold = make_ramp(pic, 113, 24,
                       {{6, 2, 0}, {22, 10, 1}, {40, 24, 4}, {56, 40, 10}, {63, 54, 26},
                        {63, 63, 52}});
    s.cyan = make_ramp(pic, 137, 20,
                       {{0, 3, 7}, {0, 14, 24}, {2, 30, 42}, {16, 48, 60}, {44, 62, 63}});
    s.red = make_ramp(pic, 157, 20,
                      {{7, 0, 1}, {24, 3, 4}, {44, 10, 8}, {60, 28, 18}, {63, 52, 44}});
    s.pearl = make_ramp(pic, 177, 15,
                        {{8, 9, 16}, {24, 26, 36}, {42, 44, 52}, {56, 58, 62}, {63, 63, 63}});
    return s;
}

void paint_sky(Picture& pic, const Style& style, std::uint32_t seed, const Calm& calm)
{
    const Noise cloud(seed);
    const Noise wisp(seed * 7 + 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double c = calm(x, y);
            const double across = 2.0 * y / (height - 1) - 1;
            const double glow = 0.07 + 0.09 * (1 - across * across);
            const double n = cloud.fbm(x / 72.0, y / 52.0, 5);
            const double w = wisp.fbm(x / 30.0 + 3, y / 90.0, 3);
            const double nebula = smoothstep(0.42, 0.80, n) * (0.30 + 0.25 * w);
            shade(pic, style.sky, x, y, glow * (1 - 0.35 * c) + nebula * (1 - 0.85 * c));
        }
    }
    Random random(seed ^ 0x5eedu);
    for (int i = 0; i < 520; ++i) {
        const int x = random.below(width);
        const int y = random.below(height);
        const double u = random.unit();
        const double c = calm(x, y);
        const double bright = (0.15 + 0.85 * u * u * u) * (1 - 0.75 * c);
        pic.put(x, y, style.star.index(static_cast<int>(bright * (style.star.count - 1))));
        if (bright > 0.7) {
            const int halo = style.star.index(static_cast<int>(bright * 0.45 * style.star.count));
            pic.put(x - 1, y, halo);
            pic.put(x + 1, y, halo);
            pic.put(x, y - 1, halo);
            pic.put(x, y + 1, halo);
        }
    }
}

void chrome_bar(Picture& pic, const Style& style, int x0, int x1, int y, int rows)
{
    for (int r = 0; r < rows; ++r) {
        const double t = rows > 1 ? double(r) / (rows - 1) : 0.0;
        const double v = r == 0 ? 0.95 : 0.70 - 0.55 * t;
        for (int x = x0; x <= x1; ++x) shade(pic, style.steel, x, y + r, v);
    }
}

namespace {

struct BigGlyph {
    char c;
    std::uint8_t rows[7];
};

// Five columns a row, bit 4 the left one.
constexpr BigGlyph big_font[] = {
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const BigGlyph* big_glyph(char c)
{
    for (const BigGlyph& g : big_font)
        if (g.c == c) return &g;
    return nullptr;
}

bool cell_on(const BigGlyph* g, int col, int row)
{
    if (!g || col < 0 || col > 4 || row < 0 || row > 6) return false;
    return g->rows[row] & (0x10 >> col);
}

// Whether the point (u, v) of font cell (col, row), both in [0, 1), is metal: a set cell loses
// its outer corners and an empty cell gains the inner corners between two set neighbours.
bool glyph_covers(const BigGlyph* g, int col, int row, double u, double v)
{
    const bool up = cell_on(g, col, row - 1);
    const bool down = cell_on(g, col, row + 1);
    const bool left = cell_on(g, col - 1, row);
    const bool right = cell_on(g, col + 1, row);
    constexpr double cut = 0.55;
    if (cell_on(g, col, row)) {
        if (!up && !left && u + v < cut) return false;
        if (!up && !right && (1 - u) + v < cut) return false;
        if (!down && !left && u + (1 - v) < cut) return false;
        if (!down && !right && (1 - u) + (1 - v) < cut) return false;
        return true;
    }
    if (up && left && u + v < cut) return true;
    if (up && right && (1 - u) + v < cut) return true;
    if (down && left && u + (1 - v) < cut) return true;
    if (down && right && (1 - u) + (1 - v) < cut) return true;
    return false;
}

std::vector<bool> lettering_mask(const Lettering& l)
{
    std::vector<bool> mask(pixel_count, false);
    const int h = 7 * l.cell_h;
    const int advance = 5 * l.cell_w + l.gap;
    int left = l.x;
    for (const char* p = l.text; *p; ++p, left += advance) {
        const BigGlyph* g = big_glyph(*p);
        for (int y = l.y; y < l.y + h; ++y) {
            const double shift = l.slant * (l.y + h - 1 - y);
            for (int x = left - 2; x < left + 5 * l.cell_w + static_cast<int>(shift) + 3; ++x) {
                const double fx = (x + 0.5 - left - shift) / l.cell_w;
                const double fy = (y + 0.5 - l.y) / l.cell_h;
                if (fx < 0 || fx >= 5) continue;
                const int col = static_cast<int>(fx);
                const int row = static_cast<int>(fy);
                if (x >= 0 && x < width && y >= 0 && y < height &&
                    glyph_covers(g, col, row, fx - col, fy - row))
                    mask[y * width + x] = true;
            }
        }
    }
    return mask;
}

}  // namespace

int lettering_width(const Lettering& l)
{
    int n = 0;
    for (const char* p = l.text; *p; ++p) ++n;
    return n * (5 * l.cell_w + l.gap) - l.gap + static_cast<int>(l.slant * 7 * l.cell_h);
}

void paint_lettering(Picture& pic, const Lettering& l, const Ramp& metal, const Ramp& shadow,
                     double shadow_level)
{
    const std::vector<bool> mask = lettering_mask(l);
    const auto on = [&mask](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && mask[y * width + x];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!on(x, y) && (on(x - 3, y - 3) || on(x - 2, y - 2)))
                shade(pic, shadow, x, y, shadow_level);

    constexpr int bevel = 3;
    std::vector<double> lift(pixel_count, 0.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!on(x, y)) continue;
            double nearest = bevel;
            for (int j = -bevel; j <= bevel; ++j)
                for (int i = -bevel; i <= bevel; ++i)
                    if (!on(x + i, y + j)) nearest = std::min(nearest, std::sqrt(double(i * i + j * j)));
            lift[y * width + x] = nearest / bevel;
        }
    }
    const auto lift_at = [&lift](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height ? lift[y * width + x] : 0.0;
    };
    const double h = 7.0 * l.cell_h;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!on(x, y)) {
                if (on(x + 1, y) || on(x - 1, y) || on(x, y + 1) || on(x, y - 1))
                    pic.put(x, y, shadow.index(0));
                continue;
            }
            const double t = (y - l.y + 0.5) / h;
            double chrome;
            if (t < 0.50)
                chrome = 0.92 - 1.05 * t;
            else if (t < 0.56)
                chrome = 0.22;
            else
                chrome = 0.82 - 0.75 * (t - 0.56);
            const double gx = lift_at(x + 1, y) - lift_at(x - 1, y);
            const double gy = lift_at(x, y + 1) - lift_at(x, y - 1);
            const double light = (gx + gy) * 0.5;
            shade(pic, metal, x, y, chrome + 0.45 * light);
        }
    }
}

}  // namespace pictures

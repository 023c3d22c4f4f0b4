// The look that the four pictures share.
#include "style.h"

#include <cmath>
#include <vector>

namespace pictures {

// Each ramp takes the entries right after the one before it: sky 1 to 48, star 49 to 64, and so on
// to pearl, which ends at 191. Changing a count means moving the later starts, and going past 191
// would take entries that belong to each picture.
Style make_style(Picture& pic)
{
    Style s;
    s.sky = make_ramp(pic, 1, 48,
                      {{0, 0, 0},
                       {1, 1, 6},
                       {3, 3, 12},
                       {6, 5, 18},
                       {11, 7, 25},
                       {18, 9, 31},
                       {27, 12, 37},
                       {38, 18, 43},
                       {50, 30, 50}});
    s.star = make_ramp(pic, 49, 16, {{5, 6, 14}, {22, 26, 40}, {44, 48, 60}, {63, 63, 63}});
    s.steel =
        make_ramp(pic, 65, 32,
                  {{2, 3, 6}, {9, 11, 16}, {20, 23, 30}, {34, 38, 45}, {50, 53, 58}, {63, 63, 63}});
    s.glass = make_ramp(pic, 97, 16, {{0, 0, 2}, {2, 4, 9}, {6, 10, 17}, {13, 18, 27}});
    s.gold =
        make_ramp(pic, 113, 24,
                  {{6, 2, 0}, {22, 10, 1}, {40, 24, 4}, {56, 40, 10}, {63, 54, 26}, {63, 63, 52}});
    s.cyan =
        make_ramp(pic, 137, 20, {{0, 3, 7}, {0, 14, 24}, {2, 30, 42}, {16, 48, 60}, {44, 62, 63}});
    s.red =
        make_ramp(pic, 157, 20, {{7, 0, 1}, {24, 3, 4}, {44, 10, 8}, {60, 28, 18}, {63, 52, 44}});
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
            // Runs from -1 on the top row to 1 on the bottom one, so the glow is 0.07 at both
            // edges and 0.16 in the middle.
            const double across = 2.0 * y / (height - 1) - 1;
            const double glow = 0.07 + 0.09 * (1 - across * across);
            const double n = cloud.fbm(x / 72.0, y / 52.0, 5);
            const double w = wisp.fbm(x / 30.0 + 3, y / 90.0, 3);
            const double nebula = smoothstep(0.40, 0.78, n) * (0.34 + 0.30 * w);
            // Calm holds back the nebulae far more than the glow: at 0.9 they keep 0.235 of their
            // strength and the glow 0.685.
            shade(pic, style.sky, x, y, glow * (1 - 0.35 * c) + nebula * (1 - 0.85 * c));
        }
    }
    Random random(seed ^ 0x5eedu);
    for (int i = 0; i < 520; ++i) {
        // Three draws per star, in this order and before calm is asked: a change to calm alters
        // how bright the stars are, not where they stand.
        const int x = random.below(width);
        const int y = random.below(height);
        const double u = random.unit();
        const double c = calm(x, y);
        // The cube favours faint stars: u = 0.5 gives about 0.26, u = 1 gives 1. Where calm is 0.9
        // the factor is 0.325, too low for a halo.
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
        // A single row would divide by zero, so t is 0 then. Four rows get 0.95, about 0.52, 0.33
        // and 0.15.
        const double t = rows > 1 ? double(r) / (rows - 1) : 0.0;
        const double v = r == 0 ? 0.95 : 0.70 - 0.55 * t;
        for (int x = x0; x <= x1; ++x) shade(pic, style.steel, x, y + r, v);
    }
}

void corner_rivets(Picture& pic, const Style& style, const Plate& plate, int inset)
{
    // A rivet is two pixels square, placed by its upper left one, so right and bottom go back one
    // more: x1 = 309 with inset 3 gives columns 305 and 306, leaving three free.
    const int left = plate.x0 + inset;
    const int right = plate.x1 - inset - 1;
    const int top = plate.y0 + inset;
    const int bottom = plate.y1 - inset - 1;
    for (const int x : {left, right})
        for (const int y : {top, bottom}) {
            pic.put(x, y, style.steel.index(22));
            pic.put(x + 1, y, style.steel.index(9));
            pic.put(x, y + 1, style.steel.index(9));
            pic.put(x + 1, y + 1, style.steel.index(4));
        }
}

void sparkle(Picture& pic, const Ramp& light, int x, int y, int arm)
{
    const int top = light.count - 1;
    pic.put(x, y, light.index(top));
    for (int i = 1; i <= arm; ++i) {
        // Dividing by arm + 1 keeps the tip lit: with top 15 and arm 3 the levels are 12, 8 and 4.
        // The vertical arms stop one pixel sooner.
        const int level = top - (top * i) / (arm + 1);
        pic.put(x - i, y, light.index(level));
        pic.put(x + i, y, light.index(level));
        if (i < arm) {
            pic.put(x, y - i, light.index(level));
            pic.put(x, y + i, light.index(level));
        }
    }
    for (const int dx : {-1, 1})
        for (const int dy : {-1, 1}) pic.put(x + dx, y + dy, light.index(top / 2));
}

namespace {

struct Stroke {
    double x0, y0, x1, y1;
};

struct BigGlyph {
    char c;
    double units;                 // width in font units
    std::vector<Stroke> strokes;  // in font units: 0..units across, 0..6 down
};

const std::vector<BigGlyph>& big_font()
{
    static const std::vector<BigGlyph> font = {
        {'R',
         4,
         {{0, 6, 0, 0},
          {0, 0, 3, 0},
          {3, 0, 4, 1},
          {4, 1, 4, 2},
          {4, 2, 3, 3},
          {3, 3, 0, 3},
          {2, 3, 4, 6}}},
        {'U', 4, {{0, 0, 0, 5}, {0, 5, 1, 6}, {1, 6, 3, 6}, {3, 6, 4, 5}, {4, 5, 4, 0}}},
        {'C',
         4,
         {{4, 1, 3, 0},
          {3, 0, 1, 0},
          {1, 0, 0, 1},
          {0, 1, 0, 5},
          {0, 5, 1, 6},
          {1, 6, 3, 6},
          {3, 6, 4, 5}}},
        {'K', 4, {{0, 0, 0, 6}, {4, 0, 0.4, 3.6}, {1.4, 2.6, 4, 6}}},
        {'O',
         4,
         {{1, 0, 3, 0},
          {3, 0, 4, 1},
          {4, 1, 4, 5},
          {4, 5, 3, 6},
          {3, 6, 1, 6},
          {1, 6, 0, 5},
          {0, 5, 0, 1},
          {0, 1, 1, 0}}},
        {'N', 4, {{0, 6, 0, 0}, {0, 0, 4, 6}, {4, 6, 4, 0}}},
        {'9',
         4,
         {{4, 2, 3, 3},
          {3, 3, 1, 3},
          {1, 3, 0, 2},
          {0, 2, 0, 1},
          {0, 1, 1, 0},
          {1, 0, 3, 0},
          {3, 0, 4, 1},
          {4, 1, 4, 4},
          {4, 4, 2.5, 6}}},
        {'7', 4, {{0, 0, 4, 0}, {4, 0, 1.5, 6}}},
        {'\'', 1.2, {{1.2, 0, 0.7, 1.6}}},
        {' ', 2, {}},
    };
    return font;
}

// Null for a character that has no row in the table, lower-case letters included. Painting and
// measuring both skip such a character without advancing, which keeps the two in step.
const BigGlyph* big_glyph(char c)
{
    for (const BigGlyph& g : big_font())
        if (g.c == c) return &g;
    return nullptr;
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // The clamp gives the strokes their round ends: from (7, 4) to the segment (0, 0) to (4, 0), t
    // is cut from 1.75 to 1 and the distance is 5. A stroke of no length counts as a point.
    const double t = len2 > 0 ? clamp01(((px - ax) * dx + (py - ay) * dy) / len2) : 0.0;
    const double ex = px - (ax + t * dx);
    const double ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// How far inside the nearest stroke each pixel lies, in pixels (0 outside the letters).
std::vector<double> lettering_depth(const Lettering& l)
{
    std::vector<double> depth(pixel_count, 0.0);
    // The slant pivots on this line: with slant 0.2, a point 10 rows above it shifts 2 columns to
    // the right.
    const double bottom = l.y + 2 * l.radius + 6 * l.cell_h;
    double left = l.x;
    for (const char* p = l.text; *p; ++p) {
        const BigGlyph* g = big_glyph(*p);
        if (!g) continue;
        const double glyph_left = left;
        // Done apart from the strokes, so a space, which has none, still moves the next letter on.
        // Two radii are added because stroke centres lie one radius inside the letter's box.
        left += g->units * l.cell_w + 2 * l.radius + l.gap;
        for (const Stroke& s : g->strokes) {
            const auto to_x = [&](double u, double v) {
                const double y = l.y + l.radius + v * l.cell_h;
                return glyph_left + l.radius + u * l.cell_w + l.slant * (bottom - y);
            };
            const auto to_y = [&](double v) { return l.y + l.radius + v * l.cell_h; };
            const double ax = to_x(s.x0, s.y0);
            const double ay = to_y(s.y0);
            const double bx = to_x(s.x1, s.y1);
            const double by = to_y(s.y1);
            // The stroke's bounds with its thickness, one pixel wider against truncation. Pixels
            // beyond the radius would give a negative d and change nothing, so the box just saves
            // work.
            const int x0 = static_cast<int>(std::min(ax, bx) - l.radius - 1);
            const int x1 = static_cast<int>(std::max(ax, bx) + l.radius + 1);
            const int y0 = static_cast<int>(std::min(ay, by) - l.radius - 1);
            const int y1 = static_cast<int>(std::max(ay, by) + l.radius + 1);
            for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
                for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x) {
                    const double d = l.radius - segment_distance(x + 0.5, y + 0.5, ax, ay, bx, by);
                    double& at = depth[y * width + x];
                    at = std::max(at, d);
                }
        }
    }
    return depth;
}

}  // namespace

int lettering_width(const Lettering& l)
{
    // Starts one gap short because the last letter needs none: two 4-unit letters with cell_w 8,
    // radius 3, gap 2 and no slant give -2 + 40 + 40 = 78.
    double w = -l.gap + l.slant * 6 * l.cell_h;
    for (const char* p = l.text; *p; ++p)
        if (const BigGlyph* g = big_glyph(*p)) w += g->units * l.cell_w + 2 * l.radius + l.gap;
    return static_cast<int>(w);
}

void paint_lettering(Picture& pic, const Lettering& l, const Ramp& metal, const Ramp& shadow,
                     double shadow_level)
{
    const std::vector<double> depth = lettering_depth(l);
    const auto at = [&depth](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height ? depth[y * width + x] : 0.0;
    };
    // The shadow falls two and three pixels down and right, outside the letters only. It goes
    // first because the dark outline must overwrite it.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) <= 0 && (at(x - 3, y - 3) > 0 || at(x - 2, y - 2) > 0))
                shade(pic, shadow, x, y, shadow_level);

    constexpr double bevel = 2.6;
    // Rises from 0 at a stroke's edge to 1 at 2.6 pixels in, then stays flat, so the bevel shades
    // the rim and leaves the face even.
    const auto lift = [&](int x, int y) { return std::min(1.0, at(x, y) / bevel); };
    const double top = l.y;
    const double h = 2 * l.radius + 6 * l.cell_h;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (at(x, y) <= 0) {
                if (at(x + 1, y) > 0 || at(x - 1, y) > 0 || at(x, y + 1) > 0 || at(x, y - 1) > 0)
                    pic.put(x, y, shadow.index(0));
                continue;
            }
            const double t = (y + 0.5 - top) / h;
            double chrome;
            // Brightness falls from 0.95 to 0.45 over the upper half, drops to a dark band, then
            // restarts at 0.80 and ends near 0.485, like a horizon mirrored in chrome.
            if (t < 0.50)
                chrome = 0.95 - 1.0 * t;
            else if (t < 0.55)
                chrome = 0.18;
            else
                chrome = 0.80 - 0.70 * (t - 0.55);
            // Depth grows rightward on a left rim and downward on a top rim, so those come out
            // brighter and the opposite rims darker, as if lit from the upper left.
            const double gx = lift(x + 1, y) - lift(x - 1, y);
            const double gy = lift(x, y + 1) - lift(x, y - 1);
            shade(pic, metal, x, y, chrome + 0.40 * (gx + gy));
        }
    }
}

}  // namespace pictures

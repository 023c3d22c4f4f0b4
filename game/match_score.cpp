// Misses and their points, the score, level and clock displays, the walls of each level and
// the end of a level.
#include <cmath>
#include <cstdlib>

#include "match_state.h"

namespace {

constexpr integer horizontal_wall = 240;
constexpr integer vertical_wall = 241;

struct Wall {
    bool horizontal;
    integer at, from, to;  // H: row, first and last column; V: column, first and last row
};

constexpr Wall H(integer row, integer first, integer last)
{
    return {true, row, first, last};
}
constexpr Wall V(integer column, integer first, integer last)
{
    return {false, column, first, last};
}

struct Layout {
    int count;
    Wall walls[8];
};

// Walls of levels 1 to 10, in drawing order; where two cross, the later one colours the
// crossing. Level 9 spells R and T, for Ruckon and its Team; level 10 the year, 97.
constexpr Layout layouts[maxlevels] = {
    {0, {}},
    {1, {H(100, 100, 220)}},
    {2, {H(50, 100, 220), H(150, 100, 220)}},
    {1, {V(160, 75, 125)}},
    {2, {V(100, 75, 125), V(220, 75, 125)}},
    {3, {V(100, 75, 125), V(220, 75, 125), H(100, 100, 220)}},
    {4, {V(100, 75, 125), V(220, 75, 125), H(50, 100, 220), H(150, 100, 220)}},
    {5, {V(100, 75, 125), V(220, 75, 125), H(50, 100, 220), H(150, 100, 220), H(100, 100, 220)}},
    {8,
     {V(100, 50, 150), H(50, 100, 150), V(150, 50, 100), H(100, 100, 150), V(125, 100, 150),
      H(150, 125, 150), H(50, 170, 220), V(195, 50, 150)}},
    {7,
     {H(50, 100, 150), H(100, 100, 150), H(150, 100, 150), V(150, 50, 150), V(100, 50, 100),
      H(50, 170, 220), V(220, 50, 150)}},
};

}  // namespace

longint miss_points(double bxx, integer rby, integer paddle_row)
{
    return static_cast<longint>(
        std::trunc((std::fabs(bxx) - 1) * std::abs(rby - paddle_row) * 100));
}

// After the first test has served a new ball, bx is back in the middle and the second cannot
// fire in the same frame.
void Match::checkmiss()
{
    if (bx <= 1) {
        sc2 = sc2 + miss_points(bxx, rby, p1y);
        obx = rbx;
        oby = rby;
        delball();
        getready();
        fadeupanddown();
    }
    if (bx >= 310) {
        sc1 = sc1 + miss_points(bxx, rby, p2y);
        obx = rbx;
        oby = rby;
        delball();
        getready();
        fadeupanddown();
    }
}

// Every second lasts 70 passes; the rebuild starts it afresh with hr = 0. The clock is not in
// bg: it is drawn every pass and erased only when its value changes.
void Match::showtime()
{
    hr = static_cast<integer>(hr + 1);
    if (hr >= 71) {
        tim = static_cast<integer>(tim - 1);
        hr = 1;
        if (tim >= 0) restore(32, 4, 45, 13);
    }
    if (tim < 0)
        endlevel = 1;
    else
        shownumber(tim, 3, 32, 4);
}

void Match::showscore1()
{
    shownumber(sc1, 7, 32, 182);
}

void Match::showscore2()
{
    shownumber(sc2, 7, 180, 4);
}

void Match::showlevel()
{
    shownumber(level, 2, 260, 182);
}

void Match::drawlevel()
{
    if (level < 1 || level > maxlevels) return;
    const Layout& layout = layouts[level - 1];
    for (int i = 0; i < layout.count; ++i) {
        const Wall& w = layout.walls[i];
        if (w.horizontal)
            X_Line(w.from, w.at, w.to, horizontal_wall);
        else
            Y_Line(w.at, w.from, w.to, vertical_wall);
    }
}

void Match::nextlevel()
{
    if (cpu == 1 && sc1 < sc2) {
        gameover = 1;
    } else if (level == maxlevels) {
        win = 1;
    } else {
        Fade_Down(fads);
        level = static_cast<integer>(level + 1);
        endlevel = 0;
        tim = levtim;
        getready();
        fadeupanddown();
    }
}

// The last `digits` decimal digits of a value that is never negative, with leading zeros; each
// glyph pixel that is set becomes one dot at twice the glyph's spacing.
void Match::shownumber(longint value, integer digits, integer x0, integer y0)
{
    longint rest = value;
    for (int d = digits - 1; d >= 0; --d) {
        const byte* glyph = num + (rest % 10) * 49;
        rest /= 10;
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 7; ++y)
                if (const byte pixel = glyph[x * 7 + y]; pixel != 0)
                    Put_Pixel(static_cast<integer>(x0 + 16 * d + 2 * x),
                              static_cast<integer>(y0 + 2 * y), pixel);
    }
}

// Ball flight: the serve, the motion with its edge and paddle bounces, the walls by colour.
#include <cmath>

#include "match_state.h"

namespace {

// The ball's round shape: for each sprite column the first and last sprite row drawn.
constexpr int mask_first[7] = {2, 1, 0, 0, 1, 1, 2};
constexpr int mask_last[7] = {3, 5, 6, 6, 6, 5, 3};

// Points around the ball, from (rbx, rby), where a wall colour turns it.
constexpr int probes[14][2] = {{2, -3}, {3, -3}, {1, -2}, {5, -2}, {1, -1}, {6, -1}, {0, 0},
                               {6, 0},  {1, 1},  {5, 1},  {1, 2},  {5, 2},  {2, 3},  {4, 3}};

constexpr byte horizontal_wall = 240;
constexpr byte vertical_wall = 241;

integer truncated(double v)
{
    return static_cast<integer>(std::trunc(v));
}

}  // namespace

void Match::getready()
{
    bx = 157;
    ran = coin.draw();
    if (ran == 0) {
        by = 20;
        byy = 0.5;
    } else {
        by = 180;
        byy = -0.5;
    }
    bm = 0;
    bmm = 0;
    bxx = 0;
}

void Match::doball()
{
    if (bm == 1) {
        bx = bx + bxx;
        by = by + byy;
    }
    if (by <= 3) {
        by = 3;
        byy = -byy;
    }
    if (by >= 196) {
        by = 196;
        byy = -byy;
    }
    if (bx <= 11 && p1y - 23 <= by && by <= p1y + 23) {
        bx = 11;
        bxx = -bxx;
        byy = (by - p1y) / 10;
    }
    if (bx >= 301 && p2y - 23 <= by && by <= p2y + 23) {
        bx = 301;
        bxx = -bxx;
        byy = (by - p2y) / 10;
    }
    bmm = static_cast<integer>(bmm + 1);
    // The direction is its own draw; `ran` keeps the side the ball was served from.
    if (bmm == 100) bxx = coin.draw() == 0 ? 2 : -2;
    if (bmm > 100) {
        bmm = 100;
        bm = 1;
    }
    if (bxx < 0) bxx = bxx - 0.001;
    if (bxx > 0) bxx = bxx + 0.001;
    if (bxx < -4) bxx = -4;
    if (bxx > 4) bxx = 4;
}

void Match::showball()
{
    obx = rbx;
    oby = rby;
    rbx = truncated(bx);
    rby = truncated(by);
    restore(obx, static_cast<integer>(oby - 3), 7, 7);
    checkwall();
    for (int c = 0; c < 7; ++c)
        Put_Column(static_cast<integer>(rbx + c), static_cast<integer>(rby + mask_first[c] - 3),
                   ball + c * 7 + mask_first[c],
                   static_cast<integer>(mask_last[c] - mask_first[c] + 1));
}

// Each component turns at most once a frame, however many probes see its colour; off the
// screen a probe reads 0, no wall.
void Match::checkwall()
{
    bool horizontal = false;
    for (const auto& p : probes)
        horizontal = horizontal || Get_Pixel(static_cast<integer>(rbx + p[0]),
                                             static_cast<integer>(rby + p[1])) == horizontal_wall;
    if (horizontal) byy = -byy;
    bool vertical = false;
    for (const auto& p : probes)
        vertical = vertical || Get_Pixel(static_cast<integer>(rbx + p[0]),
                                         static_cast<integer>(rby + p[1])) == vertical_wall;
    if (vertical) bxx = -bxx;
}

void Match::delball()
{
    rbx = truncated(bx);
    rby = truncated(by);
    restore(rbx, static_cast<integer>(oby - 3), 7, 7);
}

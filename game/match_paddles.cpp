// Paddles: each closes a fixed fraction of its distance to a target row that the mouse, the
// arrow keys or the computer set; the keys also pause and abandon the match.
#include <cmath>

#include "match_state.h"

namespace {

// A human paddle closes 1/40 of its distance a frame.
constexpr integer human_sp = 40;

// One frame of a paddle's motion toward `target`. At the target the speed of the last frame
// stays; a speed below 0.1 is still applied once, then dropped.
void close_in(integer row, integer target, integer sp, double& exact, double& speed)
{
    if (row < target) speed = static_cast<double>(target - row) / sp;
    if (row > target) speed = -static_cast<double>(row - target) / sp;
    exact = exact + speed;
    if (speed > -0.1 && speed < 0.1) speed = 0;
}

// Rows y-20 .. y+19 of a paddle sprite in columns x0 .. x0+5.
void draw_paddle(const byte* sprite, integer x0, integer y)
{
    Put_Columns(x0, static_cast<integer>(y - 20), sprite, 6, 40);
}

integer clamp_target(integer m)
{
    if (m < 0) return 0;
    if (m >= 200) return 199;
    return m;
}

}  // namespace

void Match::showpaddle1()
{
    o1y = p1y;
    if (cpu < 2 && tan == 2) {
        Get_Mouse(m1x, m1y, b1, b2);
        mouse = m1y;
    }
    p1yyy = m1y;
    const integer sp = cpu == 2 ? skillsp : human_sp;
    close_in(p1y, p1yyy, sp, p1yy, p1s);
    if (p1yy < 20) p1yy = 20;
    if (p1yy > 180) p1yy = 180;
    p1y = static_cast<integer>(std::trunc(p1yy));
    showp1();
}

void Match::showpaddle2()
{
    o2y = p2y;
    if (cpu == 0 && tan == 1) {
        Get_Mouse(m1x, m2y, b1, b2);
        mouse = m2y;
    }
    p2yyy = m2y;
    const integer sp = cpu > 0 ? skillsp : human_sp;
    close_in(p2y, p2yyy, sp, p2yy, p2s);
    if (p2yy < 20) {
        p2yy = 20;
        m2y = 20;
    }
    if (p2yy > 180) {
        p2yy = 180;
        m2y = 180;
    }
    p2y = static_cast<integer>(std::trunc(p2yy));
    showp2();
}

void Match::showp1()
{
    restore(5, static_cast<integer>(o1y - 20), 6, 40);
    draw_paddle(p1, 5, p1y);
}

void Match::showp2()
{
    restore(309, static_cast<integer>(o2y - 20), 6, 40);
    draw_paddle(p2, 309, p2y);
}

// Runs after get_key, so the computer's targets override the arrow keys of the same frame.
void Match::movecpu()
{
    if (cpu == 1 && bxx > 0) m2y = rby;
    if (cpu == 2) {
        m1y = rby;
        m2y = rby;
    }
}

// The keyboard is sampled, not queued: a held arrow repeats its make code, so the target
// moves in every frame while the key is down.
void Match::get_key()
{
    ch = Get_ScanCode();
    if (ch == scancode::up && tan == 1) m1y = static_cast<integer>(m1y - ks);
    if (ch == scancode::down && tan == 1) m1y = static_cast<integer>(m1y + ks);
    if (ch == scancode::up && tan == 2 && cpu == 0) m2y = static_cast<integer>(m2y - ks);
    if (ch == scancode::down && tan == 2 && cpu == 0) m2y = static_cast<integer>(m2y + ks);
    if (ch == scancode::p) pause();
    if (ch == scancode::esc) {
        endprog = 1;
        terminat = 1;
    }
    m1y = clamp_target(m1y);
    m2y = clamp_target(m2y);
    Clr_KbBuf();
}

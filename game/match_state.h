// The match's variables and procedures: one struct, so that every match (and every test)
// starts from a fresh one.
#pragma once

#include <cstdint>
#include <cstdio>

#include "match.h"
#include "scancodes.h"
#include "tarvo.h"

// Levels and fades of a match.
inline constexpr integer startlevel = 1;
inline constexpr integer maxlevels = 10;
inline constexpr integer fads = 3;

// Sizes of the heap blocks, taken in this order and given back in the same order.
inline constexpr std::uint32_t bg_bytes = 64000;
inline constexpr std::uint32_t pad_bytes = 6 * 40;
inline constexpr std::uint32_t ball_bytes = 7 * 7;
inline constexpr std::uint32_t chr_bytes = 10 * 7 * 7;
inline constexpr std::uint32_t gamo_bytes = 72 * 7;
inline constexpr std::uint32_t mess_bytes = 121 * 101;

// The message area in the middle of the field: columns 100..220, rows 50..150.
inline constexpr integer mess_x0 = 100;
inline constexpr integer mess_y0 = 50;
inline constexpr integer mess_w = 121;
inline constexpr integer mess_h = 101;

// The serve's random source: a 32-bit linear congruential generator (multiplier 1664525,
// increment 1013904223); a draw of 0 or 1 is the top bit of the next state, which has the
// generator's full period. The seed is scrambled first, so that matches started a moment
// apart do not serve alike.
struct Coin {
    std::uint32_t state = 0;
    void seed(std::uint32_t s)
    {
        s ^= s >> 16;
        s *= 0x85EBCA6Bu;
        s ^= s >> 13;
        s *= 0xC2B2AE35u;
        s ^= s >> 16;
        state = s;
    }
    integer draw()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<integer>(state >> 31);
    }
};

struct Match {
    // Settings from the main loop; they do not change during a match.
    integer cpu = 0, tan = 2, skillsp = 13, ks = 7, levtim = 60, skill = 2;

    // Ball.
    double bx = 0, by = 0, bxx = 0, byy = 0;
    integer rbx = 0, rby = 0, obx = 0, oby = 0;
    integer bm = 0, bmm = 0, ran = 0;
    // Paddles.
    integer p1y = 0, p2y = 0;
    double p1yy = 0, p2yy = 0, p1s = 0, p2s = 0;
    integer p1yyy = 0, p2yyy = 0, m1y = 0, m2y = 0, o1y = 0, o2y = 0;
    integer m1x = 0;
    bool b1 = false, b2 = false;
    // Scores, levels, clock, keyboard and the end of the match.
    longint sc1 = 0, sc2 = 0;
    integer level = 0, tim = 0, hr = 0;
    byte ch = 0;
    integer endprog = 0, endlevel = 0, win = 0;
    byte gameover = 0, terminat = 0;

    // Heap blocks. bg is laid out like the screen; the sprites column by column.
    byte* bg = nullptr;
    byte* p1 = nullptr;
    byte* p2 = nullptr;
    byte* ball = nullptr;
    byte* num = nullptr;
    byte* gamo = nullptr;
    byte* ywin = nullptr;
    byte* p1win = nullptr;
    byte* p2win = nullptr;
    byte* paus = nullptr;
    byte* mess = nullptr;

    Coin coin;
    // The mouse row a paddle read in this pass, -1 when none did; for the trace only.
    integer mouse = -1;
    // Passes of the frame loop since the match began; for the trace only.
    std::int64_t passes = 0;
    std::FILE* trace = nullptr;
    // Where this match's lines begin in the trace, and whether the match made the file.
    long trace_start = 0;
    bool trace_created = false;

    // The match from its set-up to its teardown (match_frame.cpp).
    void setup(const MatchSettings& settings);
    void frame();
    void check_vals();
    void teardown();
    void take_blocks();
    void give_blocks();

    // Ball flight, serve and walls (match_ball.cpp).
    void getready();
    void doball();
    void showball();
    void checkwall();
    void delball();

    // Paddles, computer player and keys (match_paddles.cpp).
    void showpaddle1();
    void showpaddle2();
    void showp1();
    void showp2();
    void movecpu();
    void get_key();

    // Misses, scores, levels and clock (match_score.cpp).
    void checkmiss();
    void showtime();
    void showscore1();
    void showscore2();
    void showlevel();
    void drawlevel();
    void nextlevel();
    void shownumber(longint value, integer digits, integer x0, integer y0);

    // Sprites, field rebuild and banners (match_field.cpp).
    void setupspr();
    void setupnums();
    void setupstrs();
    void fadeupanddown();
    void pause();
    void you_win();
    void game_over();
    void restore(integer x, integer y, integer w, integer h);
    void showmess();
    void showbanner(const byte* banner);

    // The trace (match_trace.cpp).
    void trace_open();
    void trace_match();
    void trace_pass();
    void trace_end();
    void trace_write(const char* line, int length);
    [[noreturn]] void trace_failed(const char* why);
};

// Points of a miss: (|bxx| - 1) * |rby - paddle row| * 100, truncated.
longint miss_points(double bxx, integer rby, integer paddle_row);
// Writes `value` into [first, last) as printf's %.17g does; returns the end of what it wrote.
char* write_trace_real(char* first, char* last, double value);

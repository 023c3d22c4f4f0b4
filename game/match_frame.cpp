// One match: the set-up, the frame loop paced by the retrace, check_vals and the teardown.
#include <type_traits>

#include "match_state.h"

// The frame loop keeps the match as bytes.
static_assert(std::is_trivially_copyable_v<Match>);

// The order matters: the blocks must exist before the images are cut into them, and the ball must
// be placed by getready before fadeupanddown draws it.
void Match::setup(const MatchSettings& settings)
{
    cpu = settings.cpu;
    tan = settings.tan;
    skillsp = settings.skillsp;
    ks = settings.ks;
    levtim = settings.levtim;
    skill = settings.skill;

    tim = levtim;
    level = startlevel;
    sc1 = 0;
    sc2 = 0;
    endprog = endlevel = win = 0;
    gameover = terminat = 0;
    o1y = o2y = 0;
    p1yyy = p2yyy = 0;
    p1s = p2s = 0.0;
    p1y = 20;
    p1yy = 20.0;
    m1y = 20;
    p2y = 180;
    p2yy = 180.0;
    m2y = 180;
    trace_match();

    word hour = 0, minute = 0, second = 0, sec100 = 0;
    Get_Time(hour, minute, second, sec100);
    // Hundredths of a second since midnight: 01:02:03.04 gives 372304. The largest value, 8639999,
    // fits 32 bits.
    coin.seed(((hour * 60u + minute) * 60u + second) * 100u + sec100);

    take_blocks();
    setupspr();
    setupnums();
    setupstrs();
    // The sprites, digits and banners were cut from the screen's top left, so it is cleared only
    // once they are stored.
    Clr_Scr();
    Load_PalFile("ruckon.qbm");
    Save_Pal();
    RGB_All(0, 0, 0);
    getready();
    fadeupanddown();
    Clr_KbBuf();
}

// A pass runs to its end even when endprog is set inside it; the loop ends after the retrace.
void Match::frame()
{
    ++passes;
    mouse = -1;
    showtime();
    showpaddle1();
    showpaddle2();
    doball();
    // Drawing also probes the walls at the position doball just reached, so a bounce found here
    // changes the next pass's motion.
    showball();
    checkmiss();
    get_key();
    check_vals();
    if (trace) trace_pass();
    VRetrace();
}

// The flags are read after nextlevel, so one it raises takes effect in the same pass. Both closing
// banners set endprog, which makes this pass the last.
void Match::check_vals()
{
    if (cpu > 0) movecpu();
    if (endlevel == 1) nextlevel();
    if (win == 1) you_win();
    if (gameover == 1) game_over();
}

void Match::teardown()
{
    Save_Pal();
    Fade_Down(fads);
    give_blocks();
}

void Match::take_blocks()
{
    bg = Get_Mem(bg_bytes);
    p1 = Get_Mem(pad_bytes);
    p2 = Get_Mem(pad_bytes);
    ball = Get_Mem(ball_bytes);
    num = Get_Mem(chr_bytes);
    gamo = Get_Mem(gamo_bytes);
    ywin = Get_Mem(gamo_bytes);
    p1win = Get_Mem(gamo_bytes);
    p2win = Get_Mem(gamo_bytes);
    paus = Get_Mem(gamo_bytes);
    mess = Get_Mem(mess_bytes);
}

// Each size must repeat the one take_blocks asked for.
void Match::give_blocks()
{
    Free_Mem(bg, bg_bytes);
    Free_Mem(p1, pad_bytes);
    Free_Mem(p2, pad_bytes);
    Free_Mem(ball, ball_bytes);
    Free_Mem(num, chr_bytes);
    Free_Mem(gamo, gamo_bytes);
    Free_Mem(ywin, gamo_bytes);
    Free_Mem(p1win, gamo_bytes);
    Free_Mem(p2win, gamo_bytes);
    Free_Mem(paus, gamo_bytes);
    Free_Mem(mess, mess_bytes);
    bg = p1 = p2 = ball = num = gamo = ywin = p1win = p2win = paus = mess = nullptr;
}

MatchResult play_match(const MatchSettings& settings)
{
    Match match;
    match.trace_open();
    match.setup(settings);
    // The size covers the block pointers, not the pixels they point to.
    Frame_Loop(
        &match, sizeof match, [](void* m) { static_cast<Match*>(m)->frame(); },
        [](void* m) { return static_cast<Match*>(m)->endprog == 1; });
    match.teardown();
    match.trace_end();
    // The scores are members of the match, not of the freed blocks, so they outlive teardown.
    return {match.sc1, match.sc2, match.terminat};
}

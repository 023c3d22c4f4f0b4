// The game program's start-up, main loop and closing page.
#include "mainloop.h"

#include <cstdio>
#include <string>

#include "padhiscr.h"
#include "padmenu.h"
#include "protocol.h"
#include "runtime/dos.h"

namespace paddle20 {

namespace {

constexpr byte bar_attr = 31;   // bright white on blue
constexpr byte page_attr = 10;  // bright green on black
constexpr const char* team = "The Ruckon '97 Team";

// A line centred on the 80 columns of the text screen.
std::string centred(const std::string& text)
{
    return std::string((80 - text.size()) / 2, ' ') + text;
}

std::string title_bar()
{
    const std::string left = " Ruckon '97";
    const std::string right = std::string("Copyright (C) 1997 ") + team + " ";
    return left + std::string(80 - left.size() - right.size(), ' ') + right;
}

void closing_page()
{
    Write_Txt(title_bar(), 1, 1, bar_attr);
    Write_Txt("                                    Credits", 1, 7, page_attr);
    Write_Txt(centred(std::string("Program code by ") + team), 1, 9, page_attr);
    Write_Txt(centred(std::string("Additional code by ") + team), 1, 10, page_attr);
    Write_Txt(centred(std::string("Graphics by ") + team), 1, 11, page_attr);
    Write_Txt(centred(std::string("Music by ") + team), 1, 12, page_attr);
    Write_Txt("                                Special thanx to", 1, 15, page_attr);
    Write_Txt(centred(team + std::string(" for DMP, the module player")), 1, 17, page_attr);
    Write_Txt("                                   Press ESC", 1, 20, page_attr);
}

// Leaving by the window's close button or Ctrl+C: the closing page at once, without the fades.
void quit_now()
{
    Screen(3);
    Cur_Off();
    closing_page();
    Goto_XY(1, 21);
    Clr_KbBuf();
    Halt(0);
}

void start_up(Game& g, int argc, char** argv)
{
    Kit_Boot("ruckon");
    Kit_OnQuit(quit_now);
    Init_Mouse();
    Set_MouseRange(0, 0, 639, 199);
    g.basadd = protocol::port_option(argc, argv);
    Screen(19);
    if (g.basadd != 0) {
        Set_SBPort(g.basadd);
        Set_Vol(255);
    }
}

MatchSettings settings_of(const Game& g)
{
    MatchSettings s;
    s.cpu = g.cpu;
    s.tan = g.tan;
    s.skillsp = g.skillsp;
    s.ks = g.ks;
    s.levtim = g.levtim;
    s.skill = g.skill;
    return s;
}

}  // namespace

void derive_settings(Game& g)
{
    g.cpu = g.pl == 0 ? 2 : g.pl == 1 ? 1 : 0;
    if (g.cpu == 2) g.skill = 3;
    g.skillsp = g.skill == 1 ? 16 : g.skill == 2 ? 13 : 12;
}

// Each step overrides the one before: an abandoned match enters nobody.
void choose_scores(Game& g, const MatchResult& result)
{
    if (g.cpu == 2) {
        g.p1scr = -1;
        g.p2scr = -1;
    }
    if (g.cpu == 1) {
        g.p1scr = result.sc1;
        g.p2scr = -1;
    }
    if (g.cpu == 0) {
        g.p1scr = result.sc1;
        g.p2scr = result.sc2;
    }
    if (result.terminat == 1) {
        g.p1scr = -1;
        g.p2scr = -1;
    }
}

void quitgame(const Game& g)
{
    if (g.musa == 1 && g.basadd != 0) Fade_Vol(70);
    Screen(3);
    Cur_Off();
    Save_Pal();
    RGB_All(0, 0, 0);
    closing_page();
    Goto_XY(1, 21);
    Fade_Back(3);
    Clr_KbBuf();
    Halt(0);
}

int run(int argc, char** argv, MatchRunner match)
{
    // Nothing is touched before the token is checked: the display stays as it is.
    if (!protocol::is_launch_token(argc, argv)) {
        static constexpr char line[] = "Type RUN to start!\n";
        dos::write(dos::standard_output, line, sizeof line - 1);
        return 0;
    }
    Game g;
    start_up(g, argc, argv);
    for (;;) {
        const integer bas = g.basadd != 0 ? 1 : 0;
        menu(bas, g.pl, g.tan, g.skill, g.levtim, g.quit, g.musa, g.ks);
        if (g.quit == 1) quitgame(g);
        derive_settings(g);
        Set_Player_Two(g.tan, g.cpu == 1);
        const auto result = match(settings_of(g));
        Set_Player_Two(0);
        choose_scores(g, result);
        showhiscores(g.p1scr, g.p2scr);
    }
}

}  // namespace paddle20

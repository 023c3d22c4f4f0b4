// The game program: start-up by the command-line protocol, the main loop of menu, match and
// hall of fame, and the closing page.
#pragma once

#include "match.h"
#include "tarvo.h"

// PADDLE20 is the main program's own name, the one its units padmenu, padcreds and padhiscr
// stand beside; on the disk the program is ruckon.
namespace paddle20 {

// The main program's variables.
struct Game {
    // The options the menu fills.
    integer pl = 0, tan = 0, skill = 0, levtim = 0, quit = 0, musa = 0, ks = 0;
    // What the match reads.
    integer cpu = 0, skillsp = 0;
    integer basadd = 0;
    longint p1scr = 0, p2scr = 0;
};

// Plays one match; the real game passes play_match.
using MatchRunner = MatchResult (*)(const MatchSettings&);

// Who the computer steers and how fast, from the options; the demo always plays hard.
void derive_settings(Game& g);
// The results the hall of fame is offered after a match.
void choose_scores(Game& g, const MatchResult& result);

// The whole program: refuses to run without the launch token, else never returns.
int run(int argc, char** argv, MatchRunner match);

// The closing page on the text screen, then the end of the program with exit code 0.
[[noreturn]] void quitgame(const Game& g);

}  // namespace paddle20

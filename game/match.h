// One match: set-up, the frame loop paced by the retrace, and the teardown.
#pragma once

#include "tarvo.h"

// What the main loop hands a match: who the computer steers (0 nobody, 1 paddle 2, 2 both),
// player 1's control (2 mouse, 1 keyboard), the computer's closing divisor, the keyboard step
// and the seconds of a level. `skill` (1 easy, 2 normal, 3 hard) is what the menu showed; the
// match only records it in its trace.
struct MatchSettings {
    integer cpu = 0;
    integer tan = 2;
    integer skillsp = 13;
    integer ks = 7;
    integer levtim = 60;
    integer skill = 2;
};

// How the match ended: the final scores, and whether it was abandoned with Esc during play.
struct MatchResult {
    longint sc1 = 0;
    longint sc2 = 0;
    byte terminat = 0;
};

// Plays one match from its set-up to its teardown; the screen is in mode 19 and faded to black
// before and after.
MatchResult play_match(const MatchSettings& settings);

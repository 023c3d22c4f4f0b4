// The main loop's settings for a match and the results it offers the hall of fame.
#include <gtest/gtest.h>

#include "mainloop.h"

using paddle20::Game;

// In these cases `cpu` is 2 - `pl`. With `pl` 0 the chosen skill is overridden: 1 and 2 both
// become 3, with `skillsp` 12. Otherwise skill is kept, and 1, 2 and 3 give 16, 13 and 12.
TEST(MainLoop, SettingsFromTheOptions)
{
    struct Case {
        integer pl, skill;
        integer cpu, skillsp, skill_after;
    };
    const Case cases[] = {
        {0, 1, 2, 12, 3}, {0, 2, 2, 12, 3}, {1, 1, 1, 16, 1}, {1, 2, 1, 13, 2},
        {1, 3, 1, 12, 3}, {2, 1, 0, 16, 1}, {2, 3, 0, 12, 3},
    };
    for (const Case& c : cases) {
        // A fresh Game for each case, since `derive_settings` may change `skill` in place.
        Game g;
        g.pl = c.pl;
        g.skill = c.skill;
        paddle20::derive_settings(g);
        EXPECT_EQ(g.cpu, c.cpu) << c.pl << "," << c.skill;
        EXPECT_EQ(g.skillsp, c.skillsp) << c.pl << "," << c.skill;
        EXPECT_EQ(g.skill, c.skill_after) << c.pl << "," << c.skill;
    }
}

// A score of -1 means that nothing is offered, which keeps it apart from a real result of 0, as in
// the case where both players have 0. A match left with Esc offers neither score, whatever was
// reached.
TEST(MainLoop, ScoresOfferedToTheHallOfFame)
{
    struct Case {
        const char* what;
        integer cpu;
        MatchResult result;
        longint p1scr, p2scr;
    };
    const Case cases[] = {
        {"demo", 2, {500, 400, 0}, -1, -1},
        {"one player", 1, {500, 400, 0}, 500, -1},
        {"two players", 0, {500, 400, 0}, 500, 400},
        {"two players, both 0", 0, {0, 0, 0}, 0, 0},
        {"Esc in a one-player match", 1, {500, 400, 1}, -1, -1},
        {"Esc in a two-player match", 0, {500, 400, 1}, -1, -1},
    };
    for (const Case& c : cases) {
        Game g;
        g.cpu = c.cpu;
        paddle20::choose_scores(g, c.result);
        EXPECT_EQ(g.p1scr, c.p1scr) << c.what;
        EXPECT_EQ(g.p2scr, c.p2scr) << c.what;
    }
}

// The in-process front-end tests run on a headless PC of their own, in a game folder of fixture
// pictures, with a private runtime folder for the mixer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support.h"
#include "tarvo.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    fronttest::TempDir runtime;
    fronttest::TempDir game;
    fronttest::write_fixture_pictures(game.path());
    setenv("RUCKON_HOST", "headless", 1);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    unsetenv("RUCKON_SCRIPT");
    if (chdir(game.path().c_str()) != 0) return 2;
    Kit_Boot("front_unit");
    Screen(19);
    return RUN_ALL_TESTS();
}

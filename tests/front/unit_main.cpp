// The in-process front-end tests run on a headless PC of their own, fresh for every test and in
// mode 19, in a game folder of fixture pictures.
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "in_process.h"
#include "support.h"
#include "tarvo.h"

namespace {

const bool registered = testing_support::run_tests_in_process(
    [] {
        static fronttest::TempDir game;
        fronttest::write_fixture_pictures(game.path());
        setenv("RUCKON_HOST", "headless", 1);
        if (chdir(game.path().c_str()) != 0)
            throw std::runtime_error("cannot enter " + game.path());
        Kit_Boot("front_unit");
    },
    [] { Screen(19); });

}  // namespace

// The match's tests: the procedures run in this process on the headless host, fresh for every
// test, in a private directory holding the fixture pictures; whole matches run as ruckon-match
// processes.
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "fixture.h"
#include "in_process.h"
#include "tarvo.h"

namespace {

const bool registered = testing_support::run_tests_in_process(
    [] {
        static const testing_support::TempDir folder("match-procedures");
        const std::string& dir = folder.path();
        fixture::write_pictures(dir);
        setenv("RUCKON_HOST", "headless", 1);
        if (chdir(dir.c_str()) != 0) throw std::runtime_error("cannot enter " + dir);
        Kit_Boot("ruckon");
    },
    [] {
        Init_Mouse();
        Set_MouseRange(0, 0, 639, 199);
        Screen(19);
    });

}  // namespace

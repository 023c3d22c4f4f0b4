// A test program of the kit or of a room of the host runs its tests in one process on the
// headless host, each on a fresh PC.
#include <cstdlib>

#include "in_process.h"
#include "tarvo.h"

namespace {

const bool registered = testing_support::run_tests_in_process([] {
    setenv("RUCKON_HOST", "headless", 1);
    // Each test program boots under its own name.
    Kit_Boot(TEST_PROGRAM_NAME);
});

}  // namespace

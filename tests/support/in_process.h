// Test programs whose tests drive the host and the kit in their own process.
#pragma once

#include <functional>

namespace testing_support {

// `boot` runs once, before the first test, in the scrubbed environment (it sets up the folder
// and boots the kit). Before every test the host's devices go back to power-on, its virtual
// clock to 0, and then `fresh` runs (it sets the screen mode and the like that every test of
// the program expects). Call from a static initialiser; returns true.
bool run_tests_in_process(std::function<void()> boot, std::function<void()> fresh = {});

}  // namespace testing_support

// The kit's tests run in one process on the headless host, with a private runtime folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support.h"
#include "tarvo.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    static testing_support::TempDir runtime;
    setenv("RUCKON_HOST", "headless", 1);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    unsetenv("RUCKON_SCRIPT");
    unsetenv("RUCKON_MOUSE");
    Kit_Boot("kit_tests");
    return RUN_ALL_TESTS();
}

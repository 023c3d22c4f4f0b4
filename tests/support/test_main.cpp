// The main of every test program: the tests start from the scrubbed environment, whatever the
// shell that started them has set.
#include <gtest/gtest.h>

#include <csignal>

#include "environment.h"

int main(int argc, char** argv)
{
    testing_support::scrub_environment();
    // A program that ends without reading all its input must not end the test program; the
    // programs run by a test get the default back.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The match's tests: the procedures run in this process on the headless host, in a private
// directory holding the fixture pictures; whole matches run as ruckon-match processes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "fixture.h"
#include "tarvo.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const std::string dir = fixture::make_temp_dir("procedures");
    fixture::write_pictures(dir);
    const std::string runtime = dir + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("RUCKON_HOST", "headless", 1);
    unsetenv("RUCKON_SCRIPT");
    unsetenv("RUCKON_TRACE");
    unsetenv("RUCKON_HEAP");
    unsetenv("RUCKON_MOUSE");
    if (chdir(dir.c_str()) != 0) return 1;
    Kit_Boot("ruckon");
    Init_Mouse();
    Set_MouseRange(0, 0, 639, 199);
    Screen(19);
    return RUN_ALL_TESTS();
}

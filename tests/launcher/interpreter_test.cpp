// The PC's command interpreter and EXEC: a program found by its file in the current folder or
// the installed one, regardless of case; its command tail split as the C run-time splits it;
// its exit code, however it ends; its own state, fresh at every start.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "harness.h"
#include "host/host.h"
#include "host/program.h"
#include "host/settings.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> seen;  // the arguments of the last run of `show`

int show(int argc, char** argv)
{
    seen.assign(argv, argv + argc);
    return 258;  // an exit code is a byte
}

// Counts its runs in state of its own, and ends from deep inside as a DOS program may.
struct Counter {
    int runs = 0;
    static inline int alive = 0;
    Counter() { ++alive; }
    ~Counter() { --alive; }
};

int count(int, char**)
{
    ++host::program_local<Counter>().runs;
    host::exit_program(40 + host::program_local<Counter>().runs);
}

// Runs its command tail as a command line, and adds one to the child's code.
int parent(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
    host::program_local<Counter>();
    return host::exec(line) + 1;
}

constexpr host::Program table[] = {
    {"SHOW", show}, {"count.exe", count}, {"parent", parent}, {"hidden", show}};

class Exec : public testing::Test {
protected:
    void SetUp() override
    {
        host::use_programs(table);
        for (const char* name : {"show", "COUNT.EXE", "parent"}) dir.write(name, "");
        start = fs::current_path();
        fs::current_path(dir.path());
        seen.clear();
    }
    void TearDown() override
    {
        fs::current_path(start);
        host::use_programs({});
        unsetenv("RUCKON_INSTALLED");
        host::settings::read();
    }

    launcher_test::GameDir dir;
    fs::path start;
};

TEST_F(Exec, TheTailIsSplitAsTheRunTimeSplitsIt)
{
    struct Case {
        const char* line;
        std::vector<std::string> argv;
    };
    const Case cases[] = {
        {"show", {"show"}},
        {"  Show  a   b ", {"Show", "a", "b"}},
        {"SHOW \"-w ruckon Rk97  -p220\" -m", {"SHOW", "-w ruckon Rk97  -p220", "-m"}},
        {"show \"\" x\ty", {"show", "", "x", "y"}},
        {"show a\"b c\"d", {"show", "ab cd"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::exec(c.line), 258 & 0xFF) << c.line;
        EXPECT_EQ(seen, c.argv) << c.line;
    }
}

TEST_F(Exec, ANameIsAProgramOnlyWithItsFileAndNeverAPath)
{
    struct Case {
        const char* line;
        bool runs;
    };
    const Case cases[] = {
        {"sHoW", true},         // the file is "show", the table says "SHOW"
        {"count", true},        // COUNT.EXE without its extension
        {"count.exe", true},    //
        {"hidden", false},      // a program of the PC, but no file of that name here
        {"ls", false},          // a file of the system, not a program of the PC
        {"./show", false},      // a path
        {"C:\\show", false},    //
        {"", false},            //
        {"sh -c show", false},  //
    };
    for (const Case& c : cases) {
        seen.clear();
        testing::internal::CaptureStdout();
        const int code = host::exec(c.line);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.runs) {
            EXPECT_NE(code, host::bad_command_code) << c.line;
            EXPECT_EQ(out, "") << c.line;
        } else {
            EXPECT_EQ(code, host::bad_command_code) << c.line;
            EXPECT_EQ(out, *c.line ? "Bad command or file name\n" : "") << c.line;
            EXPECT_TRUE(seen.empty()) << c.line;
        }
    }
}

TEST_F(Exec, TheInstalledFolderComesAfterTheCurrentOne)
{
    launcher_test::GameDir installed;
    installed.write("HIDDEN", "");
    EXPECT_EQ(host::exec("hidden"), host::bad_command_code);
    setenv("RUCKON_INSTALLED", installed.path().c_str(), 1);
    host::settings::read();
    EXPECT_EQ(host::exec("hidden x"), 258 & 0xFF);
    EXPECT_EQ(seen, (std::vector<std::string>{"hidden", "x"}));
}

TEST_F(Exec, EachRunStartsFreshAndEndsWithItsCodeHoweverItEnds)
{
    // The first run and the second both count one: nothing of the first outlives it.
    EXPECT_EQ(host::exec("count"), 41);
    EXPECT_EQ(host::exec("count"), 41);
    EXPECT_EQ(Counter::alive, 0);
    // A child that ends from inside returns to its parent, which goes on with its own state.
    EXPECT_EQ(host::exec("parent count"), 42);
    EXPECT_EQ(host::exec("parent parent count"), 43);
    EXPECT_EQ(host::exec("parent nothing"), host::bad_command_code + 1);
    EXPECT_EQ(Counter::alive, 0);
}

}  // namespace

// The PC's program file under each of its names: which program a name starts (the DOS names
// regardless of case, or without their extension), the game directory's files all that one file,
// and a name that stands for no program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/table.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::TempDir;

TEST(ProgramNamed, DosNamesRegardlessOfCaseOrWithoutTheirExtension)
{
    const struct {
        const char* file;
        const char* program;  // nullptr: no program
    } cases[] = {
        {"run", "run"},
        {"RUN", "run"},
        {"setup", "SETUP"},
        {"SETUP", "SETUP"},
        {"mixstow", "mixstow"},
        {"MixBack", "mixback"},
        {"intro.exe", "intro.exe"},
        {"INTRO.EXE", "intro.exe"},
        {"intro", "intro.exe"},
        {"dmp", "DMP"},
        {"ruckon", "ruckon"},
        {"intro.ex", nullptr},
        {"run.exe", nullptr},
        {"ruckon97", nullptr},
        {"setu", nullptr},
        {".exe", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const host::Program* p = pc::program_named(c.file);
        if (!c.program) {
            EXPECT_EQ(p, nullptr) << c.file << " started " << p->name;
        } else {
            ASSERT_NE(p, nullptr) << c.file;
            EXPECT_STREQ(p->name, c.program) << c.file;
        }
    }
}

TEST(GameDirectory, EveryProgramIsTheOneFile)
{
    const fs::path one = fs::canonical(PC_PROGRAM);
    for (const char* name : {"run", "setup", "SETUP", "mixstow", "mixback", "intro.exe", "DMP"}) {
        const fs::path file = fs::path(GAME_DIR) / name;
        ASSERT_TRUE(fs::is_symlink(file)) << name;
        // Relative, so that the folder keeps working when copied or installed elsewhere.
        EXPECT_TRUE(fs::read_symlink(file).is_relative()) << name;
        EXPECT_EQ(fs::canonical(file), one) << name;
    }
    int programs = 0;
    for (const auto& e : fs::directory_iterator(GAME_DIR))
        if (e.is_regular_file() && !e.is_symlink() &&
            (fs::status(e).permissions() & fs::perms::owner_exec) != fs::perms::none)
            ++programs;
    EXPECT_EQ(programs, 1) << "program files in " << GAME_DIR;
}

// The file under a name of a folder of the test's own, a link to the PC's program file.
std::string linked(const TempDir& dir, const std::string& name)
{
    fs::create_symlink(PC_PROGRAM, dir.file(name));
    return dir.file(name);
}

TEST(StartedAs, EachNameStartsItsProgram)
{
    const TempDir dir("ruckon-pc");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {"DMP", {}, 2, "", "DMP: no module named\n"},
        {"dmp", {}, 2, "", "DMP: no module named\n"},
        {"mixstow", {}, 0, "This can only be run through Ruckon '97", ""},
        {"Setup", {"--help"}, 0, "usage: setup ", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {linked(dir, c.name)};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = run_program(argv, {{"RUCKON_HOST", "headless"}}, dir.path(), "", 30);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << c.name << " wrote " << r.out;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.name << " wrote " << r.err;
    }
}

TEST(StartedAs, ANameOfNoProgramIsRefused)
{
    const TempDir dir("ruckon-pc");
    const RunResult r =
        run_program({linked(dir, "pong")}, {{"RUCKON_HOST", "headless"}}, dir.path());
    EXPECT_EQ(r.code, 127);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, dir.file("pong") +
                         ": not a program of the game directory, whose programs are run, SETUP, "
                         "mixstow, mixback, intro.exe, DMP, ruckon\n");
}

TEST(StartedAs, AnArgvZeroOfItsOwnLeavesTheFileToChoose)
{
    // bash's exec -a starts the DMP file with "pong" as the name the program is given.
    const TempDir dir("ruckon-pc");
    const RunResult r = run_program({"/bin/bash", "-c", "exec -a pong \"$0\"", linked(dir, "DMP")},
                                    {{"RUCKON_HOST", "headless"}}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("DMP: no module named\n", 0), 0u) << r.err;
}

}  // namespace

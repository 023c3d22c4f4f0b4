// The host's settings table: values refused before the program does anything, the edges that
// are taken, and the README's settings tables in step with the table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "host/settings.h"
#include "support.h"

namespace {

using host::settings::table;
using testing_support::run_program;
using testing_support::TempDir;
using testing_support::write_file;

// The refusal cases need a child process, because a refused value ends the process that reads it
// and would take the test runner with it.
std::string probe()
{
    return testing_support::test_bin_dir() + "/kit_probe";
}

// The probe's clock mode prints a time once the kit has booted, so an empty standard output shows
// that the refusal came before that point.
TEST(Settings, ABadValueEndsTheProgramFirstWithOneLineAndCode2)
{
    TempDir dir;
    mkdir((dir.path() + "/folder").c_str(), 0700);
    // Nothing ever writes to this fifo, so a plain blocking open for reading would hang instead of
    // failing.
    mkfifo((dir.path() + "/fifo").c_str(), 0600);
    write_file(dir.path() + "/big.txt", std::string(host::settings::max_script_bytes + 1, '#'));
    write_file(dir.path() + "/file", "");
    // The numeric cases sit just past their limits: 4294967296 is 2^32, and 9223372037 seconds is
    // the first whole second whose nanoseconds overflow a signed 64-bit integer.
    const std::pair<const char*, std::string> cases[] = {
        {"RUCKON_HEAP", "abc"},
        {"RUCKON_HEAP", "1e6"},
        {"RUCKON_HEAP", "0x80000"},
        {"RUCKON_HEAP", "4294967296"},
        {"RUCKON_HEAP", "-1"},
        {"RUCKON_HEAP", " 1000"},
        {"RUCKON_TIMEOUT", "9223372037"},
        {"RUCKON_TIMEOUT", "99999999999999999999999"},
        {"RUCKON_TIMEOUT", "0"},
        {"RUCKON_TIMEOUT", "5s"},
        {"RUCKON_CLOCK", " 1: 2: 3"},
        {"RUCKON_CLOCK", "-0:00:00"},
        {"RUCKON_CLOCK", "24:00:00"},
        {"RUCKON_CLOCK", "12:00:00."},
        {"RUCKON_CLOCK", "12:00:00x"},
        {"RUCKON_SCRIPT", dir.path() + "/folder"},
        {"RUCKON_SCRIPT", "/dev/zero"},
        {"RUCKON_SCRIPT", dir.path() + "/fifo"},
        {"RUCKON_SCRIPT", dir.path() + "/big.txt"},
        {"RUCKON_SCRIPT", dir.path() + "/missing"},
        {"RUCKON_HOST", "window"},
        {"RUCKON_MOUSE", "yes"},
        {"RUCKON_POINTER", "tablet"},
        {"RUCKON_VERBOSE", "2"},
        {"RUCKON_RENDER", "opengl"},
        {"RUCKON_INSTALLED", dir.path() + "/file"},
        {"RUCKON_INSTALLED", dir.path() + "/missing"},
    };
    for (const auto& [name, value] : cases) {
        // Assigning through the map lets the RUCKON_HOST case replace the headless default instead
        // of adding a second entry.
        std::map<std::string, std::string> env{{"RUCKON_HOST", "headless"}};
        env[name] = value;
        const auto r = run_program({probe(), "clock"}, env);
        const std::string what = std::string(name) + "=" + value;
        EXPECT_EQ(r.code, 2) << what;
        EXPECT_EQ(r.out, "") << what << ": nothing done before";
        std::string form;
        // The expected wording comes from the table itself, so a changed form needs no edit here.
        for (const auto& s : table())
            if (std::string(s.name) == name) form = s.form;
        EXPECT_EQ(r.err, std::string(name) + " must be " + form + ", not '" + value + "'\n")
            << what;
    }
    // Control characters in the value come back as \x0A and \x1B, since a raw newline would split
    // the message.
    const auto r = run_program({probe(), "clock"}, {{"RUCKON_HEAP", "1\n2\x1b"}});
    EXPECT_EQ(r.err,
              "RUCKON_HEAP must be a whole number of bytes from 0 to 4294967295, not "
              "'1\\x0A2\\x1B'\n")
        << "the refusal stays one line";
}

// The environment and the values read from it belong to the whole test process, so each test here
// must put them back for those that follow.
class SettingsFromEnvironment : public testing::Test {
protected:
    void TearDown() override
    {
        for (const auto& s : table()) unsetenv(s.name);
        // The loop above has also cleared RUCKON_HOST, which the test main set; it has to be back
        // before the settings are read again.
        setenv("RUCKON_HOST", "headless", 1);
        host::settings::read();
    }
};

TEST_F(SettingsFromEnvironment, TheEdgesOfEachFormAreTaken)
{
    TempDir dir;
    const std::string script = dir.path() + "/script.txt";
    // The note line is 9 bytes, so the file holds 9 + (max - 10) = max - 1 bytes, the size
    // expected below.
    write_file(script, "# a note\n" + std::string(host::settings::max_script_bytes - 10, '#'));
    setenv("RUCKON_HEAP", "4294967295", 1);
    setenv("RUCKON_TIMEOUT", "9223372036", 1);
    setenv("RUCKON_CLOCK", "23:59:59.25", 1);
    setenv("RUCKON_SCRIPT", script.c_str(), 1);
    setenv("RUCKON_INSTALLED", dir.path().c_str(), 1);
    setenv("RUCKON_RENDER", "software", 1);
    setenv("RUCKON_MOUSE", "", 1);
    host::settings::read();
    const host::settings::Values& v = host::settings::values();
    EXPECT_EQ(v.heap_bytes, 4294967295u);
    EXPECT_EQ(v.timeout_s, 9223372036);
    // 23 * 3600 + 59 * 60 + 59.25 = 86399.25.
    EXPECT_DOUBLE_EQ(v.clock_s, 86399.25);
    EXPECT_EQ(v.script_text.size(), host::settings::max_script_bytes - 1);
    EXPECT_EQ(v.installed, dir.path());
    EXPECT_EQ(v.render, host::settings::Render::software);
    EXPECT_TRUE(v.mouse) << "an empty variable takes the default";
}

TEST_F(SettingsFromEnvironment, EveryDefaultTakesItsOwnForm)
{
    // Without this, RUCKON_HOST from the test main would still be set and headless would not show
    // its default.
    for (const auto& s : table()) unsetenv(s.name);
    // An empty string from check means the value is accepted.
    for (const auto& s : table()) EXPECT_EQ(host::settings::check(s, s.fallback), "") << s.name;
    host::settings::read();
    const host::settings::Values& v = host::settings::values();
    EXPECT_FALSE(v.headless);
    EXPECT_EQ(v.heap_bytes, 524288u);
    EXPECT_EQ(v.timeout_s, 3600);
    EXPECT_DOUBLE_EQ(v.clock_s, 43200.0);
    EXPECT_EQ(v.shots, ".");
}

// Rows "| `RUCKON_NAME` | default | meaning |" of the README; "(none)" is no default. The rows
// after "Headless only" are the headless host's.
TEST(Settings, TheReadmeListsEverySettingWithItsDefault)
{
    std::ifstream in(README_FILE);
    ASSERT_TRUE(in) << README_FILE;
    std::map<std::string, std::pair<std::string, bool>> listed;
    bool headless_rows = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Headless only", 0) == 0) headless_rows = true;
        if (line.rfind("#", 0) == 0) headless_rows = false;
        if (line.rfind("| `RUCKON_", 0) != 0) continue;
        // The name starts at index 3, after the bar, space and backquote. For "| `RUCKON_HEAP` |
        // `524288` |" name_end is 14 and the default's cell starts at 17.
        const std::size_t name_end = line.find('`', 3);
        const std::size_t cell = line.find('|', name_end) + 1;
        std::string fallback = line.substr(cell, line.find('|', cell) - cell);
        fallback.erase(0, fallback.find_first_not_of(' '));
        // For a blank cell the erase above empties the string; find_last_not_of then gives npos,
        // and npos + 1 wraps to 0, which is still a valid position.
        fallback.erase(fallback.find_last_not_of(' ') + 1);
        if (fallback == "(none)") fallback.clear();
        if (fallback.size() >= 2 && fallback.front() == '`' && fallback.back() == '`')
            fallback = fallback.substr(1, fallback.size() - 2);
        // emplace keeps the first row of a repeated name, so its result is checked to make a
        // duplicate fail.
        EXPECT_TRUE(
            listed.emplace(line.substr(3, name_end - 3), std::pair{fallback, headless_rows}).second)
            << line;
    }
    std::map<std::string, std::pair<std::string, bool>> in_table;
    for (const auto& s : table())
        in_table.emplace(s.name, std::pair{std::string(s.fallback), s.headless_only});
    // Comparing whole maps catches a setting absent from either side, a differing default and a
    // row in the wrong section.
    EXPECT_EQ(listed, in_table);
}

}  // namespace

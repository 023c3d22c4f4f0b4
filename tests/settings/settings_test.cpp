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

// Path of a separate program: a refused value ends the process that reads it, so these tests look
// at a child's exit code and output instead of reading the value in their own process.
std::string probe()
{
    return testing_support::test_bin_dir() + "/kit_probe";
}

TEST(Settings, ABadValueEndsTheProgramFirstWithOneLineAndCode2)
{
    TempDir dir;
    mkdir((dir.path() + "/folder").c_str(), 0700);
    mkfifo((dir.path() + "/fifo").c_str(), 0600);
    // One byte over the most a script may have, so that size alone is the ground for refusing it.
    write_file(dir.path() + "/big.txt", std::string(host::settings::max_script_bytes + 1, '#'));
    write_file(dir.path() + "/file", "");
    // The numbers sit just past their bounds: 4294967296 is one over the heap's 4294967295, and
    // 9223372037 one over the timeout's 9223372036. The longer run of nines checks that a number
    // too big for 64 bits is refused and not wrapped into range.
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
        {"RUCKON_NET_JOIN", "[fd97::1"},
        {"RUCKON_NET_JOIN", "[fd97::1]9797"},
        {"RUCKON_NET_JOIN", "[fd97::1]:0"},
        {"RUCKON_NET_JOIN", "[zz::1]"},
        {"RUCKON_NET_JOIN", "[]"},
        {"RUCKON_NET_WATCH", "[fd97::1]9797"},
        {"RUCKON_NET_WATCH", "a:b"},
        {"RUCKON_HOST", "window"},
        {"RUCKON_MOUSE", "yes"},
        {"RUCKON_POINTER", "tablet"},
        {"RUCKON_VERBOSE", "2"},
        {"RUCKON_RENDER", "opengl"},
        {"RUCKON_SCALE", "2"},
        {"RUCKON_ASPECT", "16:9"},
        {"RUCKON_FILTER", "crt"},
        {"RUCKON_INSTALLED", dir.path() + "/file"},
        {"RUCKON_INSTALLED", dir.path() + "/missing"},
    };
    for (const auto& [name, value] : cases) {
        // The map holds one value per name, so the RUCKON_HOST case replaces the headless entry
        // where the other cases add to it.
        std::map<std::string, std::string> env{{"RUCKON_HOST", "headless"}};
        env[name] = value;
        const auto r = run_program({probe(), "clock"}, env);
        const std::string what = std::string(name) + "=" + value;
        EXPECT_EQ(r.code, 2) << what;
        EXPECT_EQ(r.out, "") << what << ": nothing done before";
        // The expected form comes from the table's own row, so rewording a row needs no change
        // here. This test therefore does not pin the wording; the next one does, for a few rows.
        std::string form;
        for (const auto& s : table())
            if (std::string(s.name) == name) form = s.form;
        // The whole of the error output is compared, so a second line or a missing line end fails
        // too.
        EXPECT_EQ(r.err, std::string(name) + " must be " + form + ", not '" + value + "'\n")
            << what;
    }
    // The value is the four bytes 1, newline, 2 and escape. Control bytes are shown as a
    // backslash, x and two capital hex digits, so the 2 after 0A in the expected text is the
    // value's own digit.
    const auto r = run_program({probe(), "clock"}, {{"RUCKON_HEAP", "1\n2\x1b"}});
    EXPECT_EQ(r.err,
              "RUCKON_HEAP must be a whole number of bytes from 0 to 4294967295, not "
              "'1\\x0A2\\x1B'\n")
        << "the refusal stays one line";
}

// The forms a row's kind writes from its words or its bounds, as a refusal shows them.
TEST(Settings, AChoiceListsItsWordsAndARangeItsBounds)
{
    const std::pair<const char*, const char*> cases[] = {
        {"RUCKON_HOST", "sdl or headless"},
        {"RUCKON_POINTER", "auto, relative or absolute"},
        {"RUCKON_GIF_ASPECT", "square or 4:3"},
        {"RUCKON_AUDIO_MS", "a whole number of milliseconds from 5 to 100"},
        {"RUCKON_TIMEOUT", "a whole number of seconds from 1 to 9223372036"},
    };
    for (const auto& [name, form] : cases) {
        const host::settings::Setting* setting = nullptr;
        // Keeps the address of a row past the loop, which needs table() to hand out rows that stay
        // where they are, not a temporary copy.
        for (const auto& s : table())
            if (std::string(s.name) == name) setting = &s;
        ASSERT_NE(setting, nullptr) << name;
        // A question mark fits none of these forms. check() returns the refusal as text, with no
        // line end, and does not end the program, so it can be called in the test's own process.
        EXPECT_EQ(host::settings::check(*setting, "?"),
                  std::string(name) + " must be " + form + ", not '?'");
    }
}

// For tests that set variables in their own process and call read() there. Both the environment
// and the values read from it outlive a test, so each has to be put back.
class SettingsFromEnvironment : public testing::Test {
protected:
    // Runs after a failed assertion too. The loop clears RUCKON_HOST with the rest, so headless is
    // set after it, and read() comes last to replace the values the test left behind.
    void TearDown() override
    {
        for (const auto& s : table()) unsetenv(s.name);
        setenv("RUCKON_HOST", "headless", 1);
        host::settings::read();
    }
};

TEST_F(SettingsFromEnvironment, TheEdgesOfEachFormAreTaken)
{
    TempDir dir;
    const std::string script = dir.path() + "/script.txt";
    // The note line has 9 bytes and the filler max_script_bytes - 10, which makes max_script_bytes
    // - 1 in all. The size expected of script_text below is the same, so the comment line is kept
    // in it.
    write_file(script, "# a note\n" + std::string(host::settings::max_script_bytes - 10, '#'));
    setenv("RUCKON_HEAP", "4294967295", 1);
    setenv("RUCKON_TIMEOUT", "9223372036", 1);
    setenv("RUCKON_CLOCK", "23:59:59.25", 1);
    setenv("RUCKON_SCRIPT", script.c_str(), 1);
    setenv("RUCKON_INSTALLED", dir.path().c_str(), 1);
    setenv("RUCKON_RENDER", "software", 1);
    setenv("RUCKON_MOUSE", "", 1);
    setenv("RUCKON_AUDIO_MS", "5", 1);
    // Each choice's word other than its default, in the member it stands for.
    setenv("RUCKON_POINTER", "absolute", 1);
    setenv("RUCKON_TEXT", "window", 1);
    setenv("RUCKON_VERBOSE", "1", 1);
    setenv("RUCKON_SCALE", "fit", 1);
    setenv("RUCKON_ASPECT", "square", 1);
    setenv("RUCKON_FILTER", "scanlines", 1);
    setenv("RUCKON_GIF_ASPECT", "4:3", 1);
    setenv("RUCKON_NET_JOIN", "[fd97::1]:9000", 1);
    setenv("RUCKON_NET_WATCH", "7kqf2-m9xa0", 1);
    host::settings::read();
    const host::settings::Values& v = host::settings::values();
    EXPECT_EQ(v.audio_ms, 5);
    EXPECT_EQ(v.pointer, host::settings::Pointer::absolute);
    EXPECT_EQ(v.text, host::settings::Text::window);
    EXPECT_TRUE(v.verbose);
    // Three variables, the scale, aspect and filter, end up in this one value.
    EXPECT_EQ(v.look,
              (host::Look{host::Scale::fit, host::Aspect::square, host::Filter::scanlines}));
    EXPECT_TRUE(v.gif_four_by_three);
    EXPECT_EQ(v.heap_bytes, 4294967295u);
    // The upper bound does not fit in 32 bits, so the member has to be wider than that.
    EXPECT_EQ(v.timeout_s, 9223372036);
    // 23 * 3600 + 59 * 60 + 59.25 = 82800 + 3540 + 59.25 seconds since midnight.
    EXPECT_DOUBLE_EQ(v.clock_s, 86399.25);
    EXPECT_EQ(v.script_text.size(), host::settings::max_script_bytes - 1);
    EXPECT_EQ(v.installed, dir.path());
    EXPECT_EQ(v.render, host::settings::Render::software);
    EXPECT_TRUE(v.mouse) << "an empty variable takes the default";
    // The address loses its brackets and the port goes to a member of its own.
    EXPECT_EQ(v.net_join, "fd97::1");
    EXPECT_EQ(v.net_join_port, 9000);
    // One variable feeds two members: a value of this form goes to net_watch_code and leaves
    // net_watch empty.
    EXPECT_EQ(v.net_watch_code, "7kqf2-m9xa0");
    EXPECT_EQ(v.net_watch, "");
}

TEST_F(SettingsFromEnvironment, EveryDefaultTakesItsOwnForm)
{
    for (const auto& s : table()) unsetenv(s.name);
    // An empty result means the value is taken. The loop covers the whole table, so a new row
    // whose default breaks its own form fails here, and an empty default has to pass as well.
    for (const auto& s : table()) EXPECT_EQ(host::settings::check(s, s.fallback), "") << s.name;
    host::settings::read();
    const host::settings::Values& v = host::settings::values();
    EXPECT_FALSE(v.headless);
    EXPECT_EQ(v.heap_bytes, 524288u);
    EXPECT_EQ(v.timeout_s, 3600);
    // Noon, 12 * 3600 seconds.
    EXPECT_DOUBLE_EQ(v.clock_s, 43200.0);
    EXPECT_EQ(v.shots, ".");
}

// A settings file's bad lines, each refused with the file and its line; comments, blank lines
// and Windows line ends are taken, and the numbers count every line.
TEST(SettingsFile, EachBadLineIsNamedWithItsFileAndLine)
{
    // Names are matched by case, and a missing name counts as an unknown one. A repeated setting
    // is refused even when both values are good, and the message points at the first line. For a
    // list, the whole value is quoted, not just the pair that failed. The 1e6 case has no line end
    // after it: the last line is still read.
    const std::pair<std::string, std::string> cases[] = {
        {"RUCKON_HEAP 1000\n", "f:1: a line is NAME = VALUE, not 'RUCKON_HEAP 1000'"},
        {"# keys\n\n  RUCKON_NOPE = 1\n", "f:3: no setting is named 'RUCKON_NOPE'"},
        {"ruckon_heap = 1\n", "f:1: no setting is named 'ruckon_heap'"},
        {"RUCKON_HEAP = 1\r\nRUCKON_HEAP = 2\r\n", "f:2: RUCKON_HEAP is set on line 1 already"},
        {"\n\nRUCKON_HEAP = 1e6",
         "f:3: RUCKON_HEAP must be a whole number of bytes from 0 to 4294967295, not '1e6'"},
        {"RUCKON_KEYS = w=upp\n",
         "f:1: RUCKON_KEYS must be a list of HOST=PC key names, such "
         "as w=up, s=down (or HOST=none), not 'w=upp'"},
        {"RUCKON_PAD = z=space\n",
         "f:1: RUCKON_PAD must be a list of BUTTON=PC key names, such "
         "as x=space, y=p (or BUTTON=none), not 'z=space'"},
        {"RUCKON_KEYS = w\n",
         "f:1: RUCKON_KEYS must be a list of HOST=PC key names, such as "
         "w=up, s=down (or HOST=none), not 'w'"},
        {"= 3\n", "f:1: no setting is named ''"},
        {"RUCKON_MOUSE = none\x1b\n",
         "f:1: RUCKON_MOUSE must be installed or none, not 'none\\x1B'"},
    };
    for (const auto& [text, refusal] : cases) {
        std::vector<host::settings::FileLine> lines;
        EXPECT_EQ(host::settings::parse_settings_file(text, "f", lines), refusal) << text;
    }
    std::vector<host::settings::FileLine> lines;
    EXPECT_EQ(host::settings::parse_settings_file(
                  "# mine\r\n\n\tRUCKON_KEYS = w=up , s=down\r\nRUCKON_TRACE =\nRUCKON_PAD=x=p",
                  "f", lines),
              "");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].line, 3);
    EXPECT_EQ(lines[0].value, "w=up , s=down");
    EXPECT_EQ(lines[1].value, "") << "an empty value is the default";
    EXPECT_EQ(lines[2].name, "RUCKON_PAD");
    EXPECT_EQ(lines[2].value, "x=p");
}

// A program reads the user's settings file under $XDG_CONFIG_HOME, the environment's values
// winning; a bad line, a folder or a FIFO in its place ends it first with one line and code 2.
TEST(SettingsFile, ReadByEveryProgramUnderTheEnvironment)
{
    TempDir config;
    const std::string folder = config.path() + "/ruckon97";
    mkdir(folder.c_str(), 0700);
    const std::string file = folder + "/settings";
    const std::map<std::string, std::string> env{{"RUCKON_HOST", "headless"},
                                                 {"XDG_CONFIG_HOME", config.path()}};
    // Both values differ from the defaults, so a program that ignored the file would give other
    // output.
    write_file(file, "# heap for the probe\nRUCKON_MOUSE = none\nRUCKON_HEAP = 100\n");
    auto r = run_program({probe(), "mouse"}, env);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "no mouse\n") << "the file's RUCKON_MOUSE is read";
    auto with_env = env;
    with_env["RUCKON_MOUSE"] = "installed";
    r = run_program({probe(), "mouse"}, with_env);
    EXPECT_EQ(r.out, "mouse\n") << "the environment wins over the file";
    // The environment here sets the mouse only, so the file's heap still has to count: values win
    // setting by setting, not source by source.
    r = run_program({probe(), "heap", "1000"}, with_env);
    EXPECT_EQ(r.code, 203) << "the file's heap of 100 bytes holds: " << r.out << r.err;
    EXPECT_EQ(r.out.find("got it"), std::string::npos);

    write_file(file, "RUCKON_MOUSE = none\nRUCKON_HEAP = lots\n");
    r = run_program({probe(), "mouse"}, with_env);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, file +
                         ":2: RUCKON_HEAP must be a whole number of bytes from 0 to "
                         "4294967295, not 'lots'\n");
    // The name has to be free before each new kind of entry is made there, and a folder needs
    // rmdir where a file or FIFO takes unlink.
    unlink(file.c_str());
    mkdir(file.c_str(), 0700);
    r = run_program({probe(), "mouse"}, env);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, file + ": the settings file is not a regular file\n");
    rmdir(file.c_str());
    // A plain open for reading would block on a FIFO that nobody writes to, and the probe would
    // hang instead of ending with code 2.
    mkfifo(file.c_str(), 0600);
    r = run_program({probe(), "mouse"}, env);
    EXPECT_EQ(r.code, 2) << "a FIFO is refused without waiting for a writer";
    unlink(file.c_str());
    r = run_program({probe(), "mouse"}, env);
    EXPECT_EQ(r.out, "mouse\n") << "no file: the defaults";
}

TEST_F(SettingsFromEnvironment, TheReportSaysWhereEachValueCameFrom)
{
    TempDir config;
    mkdir((config.path() + "/ruckon97").c_str(), 0700);
    const std::string file = config.path() + "/ruckon97/settings";
    write_file(file, "RUCKON_KEYS = w=up, s=down\nRUCKON_PAD = x=space\nRUCKON_HEAP = 99\n");
    // A copy, since the pointer getenv returns need not survive the setenv that follows.
    const std::string scrubbed = std::getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    setenv("RUCKON_HEAP", "2000", 1);
    host::settings::read();
    // TearDown clears just the table's variables, so this one is put back here, before a failed
    // assertion can leave the test.
    setenv("XDG_CONFIG_HOME", scrubbed.c_str(), 1);
    const host::settings::Values& v = host::settings::values();
    EXPECT_EQ(v.heap_bytes, 2000u);
    // The index is the host's key and the element the PC key it sends; pad_binding works the same
    // way with a button as index.
    EXPECT_EQ(v.key_binding[17], 72) << "w sends Up";
    EXPECT_EQ(v.key_binding[31], 80) << "s sends Down";
    EXPECT_EQ(v.pad_binding[2], 57) << "X sends Space";
    const std::string report = host::settings::report();
    std::map<std::string, std::string> where;
    std::size_t at = 0;
    while (at < report.size()) {
        // On a last line without a line end, find gives npos and substr stops at the end of the
        // text; the step below then passes the end and the loop finishes.
        const std::string line = report.substr(at, report.find('\n', at) - at);
        at += line.size() + 1;
        // Searching from the right leaves a bracket inside a value alone. In "A = 1     (x)" the
        // match is at 7: the left part is "A = 1" and two blanks of padding, trimmed below, and
        // the source starts at 7 + 4 and is 13 - 7 - 5 = 1 long.
        const std::size_t open = line.rfind("   (");
        ASSERT_NE(open, std::string::npos) << line;
        std::string setting = line.substr(0, open);
        setting.erase(setting.find_last_not_of(' ') + 1);
        where[setting] = line.substr(open + 4, line.size() - open - 5);
    }
    // Equal lines would merge in the map, so equal sizes mean a distinct line for each row of the
    // table. A setting absent from the report reads as an empty source below and fails its
    // comparison.
    EXPECT_EQ(where.size(), table().size()) << report;
    EXPECT_EQ(where["RUCKON_KEYS = w=up, s=down"], file + ":1");
    EXPECT_EQ(where["RUCKON_PAD = x=space"], file + ":2");
    EXPECT_EQ(where["RUCKON_HEAP = 2000"], "the environment");
    EXPECT_EQ(where["RUCKON_HOST = headless"], "the environment");
    EXPECT_EQ(where["RUCKON_MOUSE = installed"], "the default");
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
        // The next heading closes the headless part, so rows in later sections count as ordinary
        // again.
        if (line.rfind("#", 0) == 0) headless_rows = false;
        if (line.rfind("| `RUCKON_", 0) != 0) continue;
        // The name starts at 3, after the bar, the blank and the backquote. For RUCKON_HEAP with
        // single blanks, the closing backquote is at 14, the next bar at 16 and the default's cell
        // starts at 17.
        const std::size_t name_end = line.find('`', 3);
        const std::size_t cell = line.find('|', name_end) + 1;
        std::string fallback = line.substr(cell, line.find('|', cell) - cell);
        // Trimming comes first, as the tests for "(none)" and for backquotes look at the cell's
        // exact ends. A cell of blanks becomes empty without harm: npos + 1 is 0.
        fallback.erase(0, fallback.find_first_not_of(' '));
        fallback.erase(fallback.find_last_not_of(' ') + 1);
        if (fallback == "(none)") fallback.clear();
        // The size test keeps a lone backquote, which is both front and back, from being taken for
        // a pair.
        if (fallback.size() >= 2 && fallback.front() == '`' && fallback.back() == '`')
            fallback = fallback.substr(1, fallback.size() - 2);
        // emplace refuses a name already present, so a setting listed twice fails here with its
        // line; the comparison of the maps could not show it.
        EXPECT_TRUE(
            listed.emplace(line.substr(3, name_end - 3), std::pair{fallback, headless_rows}).second)
            << line;
    }
    std::map<std::string, std::pair<std::string, bool>> in_table;
    for (const auto& s : table())
        in_table.emplace(s.name, std::pair{std::string(s.fallback), s.headless_only});
    // Comparing whole maps works both ways: it catches a row missing from either side, a default
    // that differs and a setting listed in the wrong part.
    EXPECT_EQ(listed, in_table);
}

}  // namespace

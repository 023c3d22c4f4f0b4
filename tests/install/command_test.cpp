// The ruckon97 command in an installed tree of its own: its options, the user's game folder it
// makes and starts the programs in, SETUP on a first start, and the folders it refuses. The
// installed tree is compared before and after every test: nothing may write there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::lines_of;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::write_file;
using Env = std::map<std::string, std::string>;

// Everything under `root`, each path with its type, mode and contents' size and hash (or link
// target).
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    // Sorted by path, so two snapshots compare equal whatever order the directory iterator visits
    // the entries in.
    std::map<std::string, std::string> all;
    if (!fs::exists(root)) return all;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // The status of the entry itself, not of what it points to: a link is recorded as a link,
        // and one with a missing target raises no error.
        const auto st = fs::symlink_status(e.path());
        std::ostringstream what;
        what << static_cast<int>(st.type()) << ' ' << static_cast<int>(st.permissions()) << ' ';
        if (fs::is_symlink(st)) {
            what << fs::read_symlink(e.path()).string();
        } else if (fs::is_regular_file(st)) {
            // The hash catches an edit that keeps the length. Times are not recorded, so rewriting
            // a file with the same bytes goes unnoticed.
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            what << bytes.str().size() << " bytes, hash " << std::hash<std::string>{}(bytes.str());
        }
        all[fs::relative(e.path(), root).string()] = what.str();
    }
    return all;
}

// A tree as `make install PREFIX=/usr` lays it out, in a folder of the test's own: the command
// in usr/games, and the installed game folder usr/lib/ruckon97 with the real SETUP and run.
class Command : public testing::Test {
protected:
    // Runs for every test on a fresh fixture, whose paths are already set by the member
    // initialisers below.
    void SetUp() override
    {
        fs::create_directory(runtime);
        // Replaces the mode outright, so the folder is 0700 whatever the umask; the XDG rules ask
        // that of a runtime folder.
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(games);
        fs::create_directories(installed);
        // A real copy, not a link: the command looks for the game folder from where its program
        // lies, and a link would lead it out of this tree.
        fs::copy_file(COMMAND_PROGRAM, command);
        fs::copy_file(SETUP_PROGRAM, installed / "setup");
        fs::copy_file(RUN_PROGRAM, installed / "run");
        // Taken once the tree is complete. A test that changes the tree itself must take it again,
        // or TearDown fails.
        before = snapshot(tree);
    }

    void TearDown() override
    {
        // Also reached when an ASSERT has ended the test early, so a failing test still reports a
        // changed tree.
        EXPECT_EQ(snapshot(tree), before) << "the installed tree was changed";
    }

    // A stand-in for an installed program: it records its folder, RUCKON_INSTALLED and its
    // arguments in NAME.log in the folder it runs in.
    void stand_in(const std::string& name) const
    {
        // The log name is relative, so where the log turns up shows the folder the program ran in.
        // With no arguments it holds three lines: the physical folder, RUCKON_INSTALLED and 0.
        write_file(installed / name,
                   "#!/bin/sh\n{ pwd -P; printf '%s\\n' \"$RUCKON_INSTALLED\" \"$#\" \"$@\"; } > " +
                       name + ".log\n");
        fs::permissions(installed / name, fs::perms::owner_all, fs::perm_options::replace);
        // The replaced program is a change made by the test, so it becomes part of the baseline.
        before = snapshot(tree);
    }

    // The settings the command is given: the home folder, the headless host, no XDG_DATA_HOME
    // of the shell's, and `extra`.
    Env environment(const Env& extra = {}) const
    {
        // XDG_DATA_HOME is given as empty, and the command then falls back to .local/share under
        // HOME. Entries of extra are applied afterwards and win.
        Env env = {{"HOME", home.string()},
                   {"PATH", "/usr/bin:/bin"},
                   {"RUCKON_HOST", "headless"},
                   {"XDG_DATA_HOME", ""},
                   {"XDG_RUNTIME_DIR", runtime.string()}};
        for (const auto& [name, value] : extra) env[name] = value;
        return env;
    }

    RunResult run(const std::vector<std::string>& argv, const Env& extra = {}) const
    {
        // The working folder is home, so relative names in arguments and settings resolve there;
        // the tests of a relative command name and a relative XDG_DATA_HOME depend on it.
        return testing_support::run_program(argv, environment(extra), home.string());
    }

    RunResult ruckon97(const std::vector<std::string>& args, const Env& extra = {}) const
    {
        std::vector<std::string> argv = {command.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, extra);
    }

    // Holds only while XDG_DATA_HOME is empty or unusable; tests that set it work out their own
    // folder.
    fs::path user_folder() const { return home / ".local/share/ruckon97"; }

    // Members are initialised in the order declared, and each path is built from earlier ones, so
    // temp must stay first and home before the rest.
    testing_support::TempDir temp;
    const fs::path home = temp.path();
    const fs::path runtime = home / "runtime";
    const fs::path tree = home / "tree";
    const fs::path games = tree / "usr/games";
    const fs::path command = games / "ruckon97";
    const fs::path installed = tree / "usr/lib/ruckon97";
    // Mutable because stand_in() is const and still has to renew the baseline.
    mutable std::map<std::string, std::string> before;
};

TEST_F(Command, HelpAndVersion)
{
    const RunResult help = ruckon97({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* says :
         {"Usage: ruckon97 [--setup [CHARS] | --settings | --host [PORT] | --join HOST[:PORT] |",
          "--setup CHARS", "--settings", "--host [PORT]", "--join HOST[:PORT]",
          "--watch HOST[:PORT]", "--version", "~/.local/share/ruckon97",
          "~/.config/ruckon97/settings", "ruckon97(6)"})
        EXPECT_NE(help.out.find(says), std::string::npos) << says << "\n" << help.out;
    EXPECT_EQ(ruckon97({"-h"}).out, help.out);

    const RunResult version = ruckon97({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "ruckon97 (Ruckon '97) " RUCKON_VERSION "\n");
    EXPECT_FALSE(fs::exists(home / ".local")) << "help and version make no folder";
}

// --settings shows the player's settings file read under the home folder's ~/.config, with the
// environment over it; a bad line of the file is refused with its file and line.
TEST_F(Command, SettingsShowsEachValueAndWhereItCameFrom)
{
    const fs::path file = home / ".config/ruckon97/settings";
    fs::create_directories(file.parent_path());
    write_file(file, "# mine\nRUCKON_KEYS = w=up, s=down\nRUCKON_PAD = x=space\nRUCKON_HEAP = 9\n");
    const RunResult shown =
        ruckon97({"--settings"}, {{"XDG_CONFIG_HOME", ""}, {"RUCKON_HEAP", "77"}});
    EXPECT_EQ(shown.code, 0) << shown.err;
    // The sources line up in a column: the blanks before them are one here.
    std::string out;
    for (char c : shown.out)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    const std::string from_file = " (" + file.string() + ":";
    for (const std::string& says : {"RUCKON_KEYS = w=up, s=down" + from_file + "2)\n",
                                    "RUCKON_PAD = x=space" + from_file + "3)\n",
                                    std::string("RUCKON_HEAP = 77 (the environment)\n"),
                                    std::string("RUCKON_MOUSE = installed (the default)\n")})
        EXPECT_NE(out.find(says), std::string::npos) << says << "\n" << shown.out;
    EXPECT_FALSE(fs::exists(user_folder())) << "showing the settings makes no folder";
    EXPECT_EQ(shown.out.find("No settings file"), std::string::npos) << "the lines name it";

    // Without the file, the last line says where it would be; without a home, that there is none.
    fs::remove(file);
    const RunResult none = ruckon97({"--settings"}, {{"XDG_CONFIG_HOME", ""}});
    EXPECT_EQ(none.code, 0) << none.err;
    EXPECT_EQ(lines_of(none.out).back(), "No settings file: it would be " + file.string() + ".");
    const RunResult homeless = ruckon97({"--settings"}, {{"XDG_CONFIG_HOME", ""}, {"HOME", "x"}});
    EXPECT_EQ(lines_of(homeless.out).back(),
              "No settings file: neither XDG_CONFIG_HOME nor HOME names an absolute folder.");

    write_file(file, "RUCKON_KEYS = w=up\nRUCKON_PAD = q=space\n");
    const RunResult bad = ruckon97({"--settings"}, {{"XDG_CONFIG_HOME", ""}});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, file.string() +
                           ":2: RUCKON_PAD must be a list of BUTTON=PC key names, such as x=space, "
                           "y=p (or BUTTON=none), not 'q=space'\n");
}

// One line naming the word it does not take, and nothing made.
TEST_F(Command, OptionsItDoesNotKnow)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus"}, "'--bogus'"},
        {{"play"}, "'play'"},
        {{"--setup", "52513", "x"}, "'x'"},
        {{"--help", "x"}, "'x'"},
        {{"--version", "-h"}, "'-h'"},
        {{"--host", "0"}, "'0'"},
        {{"--host", "65536"}, "'65536'"},
        {{"--host", "9797", "x"}, "'x'"},
        {{"--join"}, "'--join' takes the host"},
        {{"--join", "a", "b"}, "'b'"},
        {{"--watch"}, "'--watch' takes the host"},
        {{"--watch", "a", "b"}, "'b'"},
    };
    for (const auto& [args, named] : cases) {
        const RunResult o = ruckon97(args);
        EXPECT_EQ(o.code, 2) << named;
        EXPECT_EQ(o.out, "") << named;
        ASSERT_EQ(lines_of(o.err).size(), 1u) << o.err;
        EXPECT_NE(o.err.find(named), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("'ruckon97 --help' lists the options"), std::string::npos) << o.err;
    }
    EXPECT_FALSE(fs::exists(home / ".local"));
}

TEST_F(Command, SetupWritesTheSettingsInTheUserFolder)
{
    struct Case {
        const char* what;
        Env env;
        fs::path folder;
    };
    const Case cases[] = {
        {"no XDG_DATA_HOME", {}, home / ".local/share/ruckon97"},
        {"XDG_DATA_HOME", {{"XDG_DATA_HOME", (home / "data").string()}}, home / "data/ruckon97"},
        {"XDG_DATA_HOME with a slash at the end",
         {{"XDG_DATA_HOME", (home / "data2").string() + "/"}},
         home / "data2/ruckon97"},
        {"a relative XDG_DATA_HOME is not used",
         {{"XDG_DATA_HOME", "data3"}},
         home / ".local/share/ruckon97"},
    };
    for (const Case& c : cases) {
        // The first and last cases share the default folder. Without this the last could pass on
        // the ruckon.cfg the first one left.
        fs::remove_all(home / ".local");
        const RunResult o = ruckon97({"--setup", "00000"}, c.env);
        EXPECT_EQ(o.code, 0) << c.what << o.err;
        EXPECT_NE(o.out.find("Sound settings saved"), std::string::npos) << c.what << o.out;
        // Five setting characters and a CR LF pair, seven bytes in all.
        EXPECT_EQ(read_file(c.folder / "ruckon.cfg"), "00000\r\n") << c.what;
        struct stat st {};
        ASSERT_EQ(stat(c.folder.c_str(), &st), 0) << c.what;
        // The mask drops the file type bits and leaves the permissions: only the owner may enter.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
        // The command runs in home, so a relative data3 taken at its word would appear here.
        EXPECT_FALSE(fs::exists(home / "data3")) << c.what;
    }
}

TEST_F(Command, SetupPassesOnWhatSetupSays)
{
    const RunResult refused = ruckon97({"--setup", "9"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("setup: "), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(user_folder() / "ruckon.cfg"));

    // The last line of the log must be 0: the command uses up --setup itself and passes no
    // argument on.
    stand_in("setup");
    EXPECT_EQ(ruckon97({"--setup"}).code, 0);
    EXPECT_EQ(
        read_file(user_folder() / "setup.log"),
        fs::canonical(user_folder()).string() + "\n" + fs::canonical(installed).string() + "\n0\n");
}

// However the command is reached, it finds its game folder from where its program really is.
TEST_F(Command, StartsRunInTheUserFolderWithTheInstalledFolderNamed)
{
    stand_in("run");
    // Only here to be caught: its log must still be missing at the end.
    stand_in("setup");
    fs::create_directories(user_folder());
    // The name is in capitals on purpose: settings under this spelling must count as present and
    // keep SETUP from starting.
    write_file(user_folder() / "RUCKON.CFG", "52513\r\n");
    fs::create_directories(home / "bin");
    fs::create_symlink(command, home / "bin/ruckon97");
    const std::string expected_log =
        fs::canonical(user_folder()).string() + "\n" + fs::canonical(installed).string() + "\n0\n";
    const std::vector<std::pair<const char*, std::vector<std::string>>> ways = {
        {"by its full name", {command.string()}},
        {"through a link in another folder", {(home / "bin/ruckon97").string()}},
        {"by a relative name", {"tree/usr/games/ruckon97"}},
    };
    for (const auto& [what, argv] : ways) {
        // Without this, a way that never started run would pass on the log of the way before.
        fs::remove(user_folder() / "run.log");
        const RunResult o = run(argv);
        EXPECT_EQ(o.code, 0) << what << o.err;
        EXPECT_EQ(read_file(user_folder() / "run.log"), expected_log) << what;
    }
    EXPECT_FALSE(fs::exists(user_folder() / "setup.log")) << "the settings were there";
}

TEST_F(Command, FirstStartRunsSetupInTheTerminalAndThenRun)
{
    fs::create_directories(user_folder());
    // SETUP's five questions, each taken with Enter once SETUP has been quiet for a while.
    std::vector<std::pair<int, std::string>> keys(5, {400, "\r"});
    const RunResult pty = testing_support::run_in_pty(
        {command.string()}, environment({{"RUCKON_MOUSE", "none"}, {"TERM", "xterm"}}), keys,
        home.string());
    EXPECT_EQ(pty.code, 0) << pty.out;
    EXPECT_NE(pty.out.find("Sound settings saved in ruckon.cfg"), std::string::npos) << pty.out;
    EXPECT_NE(pty.out.find("No mouse driver installed!"), std::string::npos)
        << "run came after SETUP\n"
        << pty.out;
    // Checks only the size, five characters plus CR LF, and not which settings Enter picked.
    EXPECT_EQ(read_file(user_folder() / "ruckon.cfg").size(), 7u);
}

TEST_F(Command, FirstStartWithoutATerminalStopsWithSetup)
{
    // Only run is replaced; the exit code and messages checked below come from the real SETUP.
    stand_in("run");
    const RunResult o = ruckon97({});
    EXPECT_EQ(o.code, 2) << "SETUP's own exit code";
    EXPECT_NE(o.err.find("setup: no terminal"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("usage: ruckon97 --setup "), std::string::npos)
        << "the usage names the installed game's command\n"
        << o.err;
    EXPECT_NE(o.err.find("       ruckon97 --setup CPIDR "), std::string::npos) << o.err;
    // "ruckon97 --" is 11 characters long, so the first "setup CPIDR" must be the one inside the
    // full command. A bare one earlier in the text would give a smaller position and fail.
    EXPECT_EQ(o.err.find("setup CPIDR"), o.err.find("ruckon97 --setup CPIDR") + 11) << o.err;
    EXPECT_FALSE(fs::exists(user_folder() / "run.log")) << "run waits for the settings";
    EXPECT_FALSE(fs::exists(user_folder() / "ruckon.cfg"));
}

// Run of the installed game, reached without settings, names the command that makes them.
TEST_F(Command, RunOfTheInstalledGameAsksForRuckon97Setup)
{
    fs::create_directories(user_folder());
    // Starts run directly, so the test has to pass RUCKON_INSTALLED itself, as the command
    // otherwise would.
    const RunResult o = testing_support::run_program(
        {(installed / "run").string()},
        environment({{"RUCKON_INSTALLED", installed.string()}, {"RUCKON_MOUSE", "none"}}),
        user_folder().string());
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("Run ruckon97 --setup first!"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Run SETUP first!"), std::string::npos) << o.out;
}

// Settings run cannot use start SETUP as missing ones do: an empty file, blanks, a folder or a
// FIFO in the file's place; any other content is run's to read.
TEST_F(Command, SettingsRunCannotUseStartSetupFirst)
{
    stand_in("run");
    stand_in("setup");
    fs::create_directories(user_folder());
    const fs::path cfg = user_folder() / "ruckon.cfg";
    struct Case {
        const char* what;
        const char* bytes;  // null: a folder; "fifo": a FIFO
        bool setup;
    };
    const Case cases[] = {
        {"empty", "", true},      {"blanks", "    ", true},         {"a folder", nullptr, true},
        {"a FIFO", "fifo", true}, {"settings", "52513\r\n", false}, {"a line end", "\r\n", false},
    };
    for (const Case& c : cases) {
        // The case before may have left a file, a folder or a FIFO here, and remove_all takes any
        // of them.
        fs::remove_all(cfg);
        fs::remove(user_folder() / "setup.log");
        fs::remove(user_folder() / "run.log");
        if (!c.bytes)
            fs::create_directory(cfg);
        else if (std::string(c.bytes) == "fifo")
            ASSERT_EQ(mkfifo(cfg.c_str(), 0600), 0);
        else
            write_file(cfg, c.bytes);
        const RunResult o = ruckon97({});
        EXPECT_EQ(o.code, 0) << c.what << o.err;
        EXPECT_EQ(fs::exists(user_folder() / "setup.log"), c.setup) << c.what;
        EXPECT_TRUE(fs::exists(user_folder() / "run.log")) << c.what;
    }
    fs::remove_all(cfg);
}

// One line naming the folder, exit code 2, and nothing left behind anywhere.
TEST_F(Command, UserFoldersItCannotUse)
{
    write_file(home / "plain-file", "x");
    fs::create_directories(home / "taken");
    write_file(home / "taken/ruckon97", "x");
    const std::string too_long(300, 'x');
    struct Case {
        const char* what;
        std::string data_home;
        const char* says;
    };
    std::vector<Case> cases = {
        {"a file on the way", (home / "plain-file").string(), "cannot make the game folder"},
        {"a file in its place", (home / "taken").string(), "is not a folder"},
        {"a name too long, below folders it had to make", (home / "new/deeper" / too_long).string(),
         "cannot make the game folder"},
        {"the installed folder's parent", (tree / "usr/lib").string(), "lies in the installed"},
        {"inside the installed folder", installed.string(), "lies in the installed"},
        {"a link to the installed folder", (home / "linked").string(), "lies in the installed"},
        {"the installed documents", (tree / "usr/share/doc").string(),
         "lies in the installed game's tree"},
        {"the prefix's share", (tree / "usr/share").string(), "lies in the installed game's tree"},
        {"the prefix's desktop entries", (tree / "usr/share/applications").string(),
         "lies in the installed game's tree"},
        {"the folder of the command", games.string(), "lies in the installed game's tree"},
        {"the prefix itself", (tree / "usr").string(), "lies in the installed game's tree"},
        {"a folder of the prefix's own", (tree / "usr/src").string(),
         "lies in the installed game's tree"},
    };
    if (geteuid() == 0) {
        // Another user's folder, there already: the player's files would be theirs to read.
        fs::create_directories(home / "theirs/ruckon97");
        ASSERT_EQ(chown((home / "theirs/ruckon97").c_str(), 61003, 61003), 0);
        cases.push_back({"another user's folder", (home / "theirs").string(),
                         "is not the player's own: it belongs to another user"});
    }
    fs::create_directories(home / "linked");
    fs::create_directory_symlink(installed, home / "linked/ruckon97");
    if (geteuid() != 0) {
        fs::create_directories(home / "locked/ruckon97");
        fs::permissions(home / "locked/ruckon97", fs::perms::owner_read | fs::perms::owner_exec,
                        fs::perm_options::replace);
        cases.push_back({"a folder it may not write", (home / "locked").string(),
                         "cannot write in the game folder"});
    }
    const auto home_before = snapshot(home);
    for (const Case& c : cases) {
        const RunResult o = ruckon97({"--setup", "00000"}, {{"XDG_DATA_HOME", c.data_home}});
        EXPECT_EQ(o.code, 2) << c.what;
        EXPECT_EQ(o.out, "") << c.what;
        const auto lines = lines_of(o.err);
        ASSERT_EQ(lines.size(), 1u) << c.what << o.err;
        EXPECT_NE(lines[0].find(c.data_home + "/ruckon97"), std::string::npos) << c.what << o.err;
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << c.what << o.err;
        EXPECT_EQ(snapshot(home), home_before) << c.what << ": something was left";
    }
    if (geteuid() != 0)
        fs::permissions(home / "locked/ruckon97", fs::perms::owner_all, fs::perm_options::replace);
}

// Installed under ~/.local, the player's data folder ~/.local/share is still theirs; the rest of
// the prefix is not.
TEST_F(Command, AHomePrefixLeavesThePlayersDataFolder)
{
    const fs::path local = home / ".local";
    fs::create_directories(local / "bin");
    fs::create_directories(local / "lib/ruckon97");
    fs::copy_file(COMMAND_PROGRAM, local / "bin/ruckon97");
    fs::copy_file(SETUP_PROGRAM, local / "lib/ruckon97/setup");
    fs::copy_file(RUN_PROGRAM, local / "lib/ruckon97/run");
    const std::vector<std::string> argv = {(local / "bin/ruckon97").string(), "--setup", "00000"};
    RunResult o = run(argv);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(read_file(user_folder() / "ruckon.cfg"), "00000\r\n");
    o = run(argv, {{"XDG_DATA_HOME", local.string()}});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("the game folder " + (local / "ruckon97").string() +
                         " lies in the installed game's tree " + local.string()),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(local / "ruckon97"));
}

TEST_F(Command, GameFolderMissingBesideTheCommand)
{
    fs::remove_all(installed);
    // The test removed the folder itself, so TearDown has to compare with the tree as it is now.
    before = snapshot(tree);
    const RunResult o = ruckon97({});
    // A missing installation gives 1, unlike the 2 for wrong options and unusable user folders.
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("the game's files are not in " + games.string() + "/../lib/ruckon97"),
              std::string::npos)
        << o.err;
    // The installed folder is looked for before any user folder is made.
    EXPECT_FALSE(fs::exists(home / ".local"));
}

}  // namespace

// A settings file that another user could have written is never taken: its outputs' paths would
// be theirs to choose.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "support.h"

namespace {

using testing_support::run_program;
using testing_support::TempDir;
using testing_support::write_file;

std::string probe()
{
    return testing_support::test_bin_dir() + "/kit_probe";
}

TEST(SettingsFile, RefusedWhereAnotherUserMayWrite)
{
    struct Case {
        const char* what;
        // The modes of XDG_CONFIG_HOME, of its ruckon97 folder and of the settings file.
        mode_t config, folder, file;
        bool refused;
        const char* named;  // the name the line gives, below XDG_CONFIG_HOME
    };
    const Case cases[] = {
        {"all private", 0700, 0700, 0600, false, ""},
        {"read by all, written by the user alone", 0755, 0755, 0644, false, ""},
        {"a folder everyone may write, with the sticky bit", 01777, 0700, 0600, false, ""},
        {"the config folder written by everyone", 0777, 0700, 0600, true, ""},
        {"its ruckon97 folder written by the group", 0700, 0770, 0600, true, "/ruckon97"},
        {"the file written by everyone", 0700, 0700, 0666, true, "/ruckon97/settings"},
        {"a sticky folder does not shelter the file itself", 0700, 01777, 0620, true,
         "/ruckon97/settings"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string config = dir.path() + "/config", folder = config + "/ruckon97";
        const std::string file = folder + "/settings";
        mkdir(config.c_str(), 0700);
        mkdir(folder.c_str(), 0700);
        write_file(file, "RUCKON_MOUSE = none\n");
        chmod(file.c_str(), c.file);
        chmod(folder.c_str(), c.folder);
        chmod(config.c_str(), c.config);
        const auto r = run_program({probe(), "mouse"},
                                   {{"RUCKON_HOST", "headless"}, {"XDG_CONFIG_HOME", config}});
        if (!c.refused) {
            EXPECT_EQ(r.code, 0) << c.what << ": " << r.err;
            EXPECT_EQ(r.out, "no mouse\n") << c.what << ": the file is read";
            continue;
        }
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_EQ(r.out, "") << c.what << ": nothing runs";
        const std::string named = c.named[0] ? config + c.named : config;
        const std::string said = named == file ? "it" : named;
        EXPECT_EQ(r.err, file + ": the settings file is not read: " + said +
                             " is not private to this user (another user may write it)\n")
            << c.what;
    }
}

// A link on the way is followed to where it leads, and a folder open to others there refuses the
// file as well; as root, another user's folder does.
TEST(SettingsFile, RefusedThroughALinkAndInAnotherUsersFolder)
{
    TempDir dir;
    const std::string open = dir.path() + "/open", config = dir.path() + "/config";
    mkdir(open.c_str(), 0777);
    chmod(open.c_str(), 0777);
    mkdir((open + "/ruckon97").c_str(), 0700);
    write_file(open + "/ruckon97/settings", "RUCKON_MOUSE = none\n");
    ASSERT_EQ(symlink(open.c_str(), config.c_str()), 0);
    auto r =
        run_program({probe(), "mouse"}, {{"RUCKON_HOST", "headless"}, {"XDG_CONFIG_HOME", config}});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(": the settings file is not read: " + open + " is not private"),
              std::string::npos)
        << r.err;
    if (geteuid() != 0) GTEST_SKIP() << "another user's folder needs root";
    chmod(open.c_str(), 0755);
    ASSERT_EQ(chown((open + "/ruckon97").c_str(), 61003, 61003), 0);
    r = run_program({probe(), "mouse"}, {{"RUCKON_HOST", "headless"}, {"XDG_CONFIG_HOME", config}});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(config + "/ruckon97 is not private to this user"), std::string::npos)
        << r.err;
}

}  // namespace

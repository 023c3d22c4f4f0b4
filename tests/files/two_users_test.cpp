// A game folder shared by a group (mode 2775, as sharing the hall of fame needs): one user plants
// links under the names of the files the programs write, another plays. Nothing the player owns
// elsewhere is ever written through them.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "padhiscr.h"
#include "support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Ids that no account on the machine needs to have.
constexpr uid_t planter = 61001;
constexpr uid_t player = 61002;
constexpr gid_t group = 61000;

// Runs `work` in a child process as `uid` of `group`, in `folder`; returns its exit code.
int as_user(uid_t uid, const std::string& folder, const std::function<int()>& work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(uid) != 0) _exit(120);
        if (chdir(folder.c_str()) != 0) _exit(121);
        umask(002);
        _exit(work());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int program(const std::string& path, const std::vector<std::string>& args,
            const std::string& runtime)
{
    setenv("RUCKON_HOST", "headless", 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout)) return 122;
    execv(path.c_str(), argv.data());
    return 127;
}

// The hall of fame's whole path for one new entry, as the game takes it after a match.
int enter_ace()
{
    padhiscr::Hall h;
    padhiscr::take_blocks(h);
    padhiscr::readfile(h);
    padhiscr::storenewscore(h, 1250, "ACE");
    return 0;
}

constexpr const char* ace_entry = "ACE      \r\n0001250\r\n";

bool owned_file(const std::string& path, uid_t owner)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == owner;
}

TEST(TwoUsers, ALinkPlantedInASharedFolderIsNeverWrittenThrough)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as two users needs root: the test plants the links as one uid "
                        "and plays as another";
    TempDir base;
    ASSERT_EQ(chmod(base.path().c_str(), 0755), 0);
    const std::string game = base / "game", mine = base / "mine", runtime = base / "runtime";
    for (const std::string& folder : {game, mine, runtime}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), player, group), 0);
    }
    ASSERT_EQ(chmod(game.c_str(), 02775), 0);
    // The build's folder may be closed to other users (a clone under /root is): the player runs
    // copies of the programs from a folder everyone may enter.
    const std::string bin = base / "bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    for (const char* name : {"mixstow", "setup"})
        std::filesystem::copy_file(std::string(GAME_DIR "/") + name, bin + "/" + name);
    const std::string precious = mine + "/precious";
    write_file(precious, "the player's own file");
    ASSERT_EQ(chown(precious.c_str(), player, group), 0);

    ASSERT_EQ(as_user(planter, game,
                      [&] {
                          for (const char* name : {"VOICE.VOL", "RUCKON.CFG", "hiscores.dat"})
                              if (symlink(precious.c_str(), name) != 0) return 1;
                          return 0;
                      }),
              0);

    EXPECT_EQ(as_user(player, game,
                      [&] {
                          return program(bin + "/mixstow", {"Rk97", "-p220"}, runtime);
                      }),
              0);
    EXPECT_EQ(as_user(player, game, [&] { return program(bin + "/setup", {"52513"}, runtime); }),
              0);
    EXPECT_EQ(as_user(player, game, enter_ace), 0);

    EXPECT_EQ(read_file(precious), "the player's own file");
    // Each file the player's programs wrote is a new one of the player's, with what they wrote
    // (the whole file, or the table's first entry).
    const struct {
        const char* name;
        std::string text;
        bool whole;
    } written[] = {{"VOICE.VOL", "\xCC", true},
                   {"RUCKON.CFG", "52513\r\n", true},
                   {"hiscores.dat", ace_entry, false}};
    for (const auto& w : written) {
        SCOPED_TRACE(w.name);
        EXPECT_TRUE(owned_file(game + "/" + w.name, player));
        const std::string text = read_file(game + "/" + w.name);
        EXPECT_EQ(w.whole ? text : text.substr(0, w.text.size()), w.text);
        // Nor was the player's file read through the planted link into the shared table.
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(lower.find("the pla"), std::string::npos) << text;
    }
}

// Reads in a shared folder follow a link only when it is the player's own (or the folder
// owner's): a table the player linked there from their own folder is read, and its entries
// stay in the table the game writes.
TEST(TwoUsers, APlayersOwnLinkInASharedFolderIsStillRead)
{
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    TempDir base;
    ASSERT_EQ(chmod(base.path().c_str(), 0755), 0);
    const std::string game = base / "game", mine = base / "mine";
    ASSERT_EQ(mkdir(game.c_str(), 02775), 0);
    ASSERT_EQ(chmod(game.c_str(), 02775), 0);
    ASSERT_EQ(chown(game.c_str(), planter, group), 0);
    ASSERT_EQ(mkdir(mine.c_str(), 0755), 0);
    ASSERT_EQ(chown(mine.c_str(), player, group), 0);
    const std::string table = mine + "/table";
    write_file(table, "BOB      \r\n0009999\r\n");
    ASSERT_EQ(chown(table.c_str(), player, group), 0);
    ASSERT_EQ(
        as_user(player, game, [&] { return symlink(table.c_str(), "hiscores.dat") == 0 ? 0 : 1; }),
        0);
    EXPECT_EQ(as_user(player, game, enter_ace), 0);
    const std::string written = read_file(game + "/hiscores.dat");
    EXPECT_EQ(written.substr(0, 40), std::string("BOB      \r\n0009999\r\n") + ace_entry);
}

// A table shared the other way: a folder the players may not write, and a hiscores.dat that
// they may. An entry is still written, in place.
TEST(TwoUsers, ATableWritableInAFolderThatIsNotStillTakesAnEntry)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root: the folder must be closed to the "
                        "player but not the table";
    TempDir game;
    ASSERT_EQ(chmod(game.path().c_str(), 0755), 0);
    const std::string table = game / "hiscores.dat";
    write_file(table, "");
    ASSERT_EQ(chmod(table.c_str(), 0666), 0);
    EXPECT_EQ(as_user(player, game.path(), enter_ace), 0);
    EXPECT_EQ(read_file(table).substr(0, 20), ace_entry);
}

}  // namespace

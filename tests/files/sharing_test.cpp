// Several games in one folder: the hall-of-fame module in forked children, entering results at
// the same moment and killed in the middle of its writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "folder.h"
#include "padhiscr.h"
#include "runtime/dos.h"

namespace {

using files_test::GameFolder;
using testing_support::TempDir;

// The names of the table in `folder`'s hiscores.dat, as a game reads them.
std::set<std::string> names_in(const std::string& folder)
{
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd) || chdir(folder.c_str()) != 0) return {};
    padhiscr::Hall h;
    padhiscr::take_blocks(h);
    padhiscr::readfile(h);
    std::set<std::string> names;
    for (int k = 1; k <= padhiscr::entries; ++k) names.insert(padhiscr::get_na(h, k));
    padhiscr::free_blocks(h);
    if (chdir(cwd) != 0) return {};
    return names;
}

std::string name_of(int pair, char game, int player)
{
    return std::string("P") + char('A' + pair) + game + char('0' + player) + "     ";
}

// One game of a pair: it reads the table when its hall of fame starts, as every showing does,
// waits for the start signal and enters the results of both its players.
[[noreturn]] void game(const std::string& folder, int pair, char game, int go)
{
    if (chdir(folder.c_str()) != 0) _exit(2);
    padhiscr::Hall h;
    padhiscr::take_blocks(h);
    padhiscr::readfile(h);
    char start = 0;
    if (read(go, &start, 1) != 1) _exit(3);
    for (int player = 1; player <= 2; ++player)
        padhiscr::storenewscore(h, 1000 * (pair + 1) + 10 * game + player,
                                name_of(pair, game, player));
    _exit(0);
}

TEST(SharedFolder, EightPairsOfGamesEnteringAtOnceKeepAllTheirEntries)
{
    constexpr int pairs = 8;
    std::vector<std::unique_ptr<TempDir>> folders;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> games;
    for (int pair = 0; pair < pairs; ++pair) {
        folders.push_back(std::make_unique<TempDir>());
        for (char g : {'a', 'b'}) {
            const pid_t pid = fork();
            if (pid == 0) game(folders.back()->path(), pair, g, go[0]);
            games.push_back(pid);
        }
    }
    // Every game has read the table by the time it could take the signal; all start together.
    const std::string signal(games.size(), 'g');
    ASSERT_EQ(write(go[1], signal.data(), signal.size()), static_cast<ssize_t>(signal.size()));
    close(go[0]);
    close(go[1]);
    for (pid_t pid : games) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int kept = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        const std::set<std::string> names = names_in(folders[pair]->path());
        for (char g : {'a', 'b'})
            for (int player = 1; player <= 2; ++player) {
                const bool in = names.count(name_of(pair, g, player)) == 1;
                kept += in;
                EXPECT_TRUE(in) << name_of(pair, g, player);
            }
    }
    EXPECT_EQ(kept, 4 * pairs);
}

std::string table_text(int variant)
{
    padhiscr::Hall h;
    padhiscr::take_blocks(h);
    padhiscr::setdefault(h);
    for (int k = 1; k <= padhiscr::entries; ++k) {
        padhiscr::set_na(h, k, std::string(9, char(variant == 0 ? 'A' + k : 'a' + k)));
        padhiscr::set_sc(h, k, padhiscr::score_text((variant + 1) * 100000 - k));
    }
    const std::string text = padhiscr::file_text(h);
    padhiscr::free_blocks(h);
    return text;
}

// A game killed at any moment of its writes of the table: every time the file is whole, either
// the table before or the one after; the temporary file a kill leaves goes with the next write.
TEST_F(GameFolder, AGameKilledWhileItWritesTheTableLeavesItWhole)
{
    const std::string tables[2] = {table_text(0), table_text(1)};
    testing_support::write_file(user_path("hiscores.dat"), tables[0]);
    int whole = 0, left = 0;
    constexpr int kills = 200;
    for (int i = 0; i < kills; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int n = 1;; ++n) dos::replace(padhiscr::hiscores_file, tables[n % 2]);
        }
        usleep(static_cast<useconds_t>(i * 37 % 4000));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string now = testing_support::read_file(user_path("hiscores.dat"));
        const bool is_whole = now == tables[0] || now == tables[1];
        whole += is_whole;
        EXPECT_TRUE(is_whole) << "after kill " << i << ": " << now.size() << " bytes";
        left += leftovers();
    }
    EXPECT_EQ(whole, kills);
    EXPECT_GT(left, 0) << "no kill fell inside a write; the kills prove nothing";
    EXPECT_EQ(dos::replace(padhiscr::hiscores_file, tables[0]), 0);
    EXPECT_EQ(leftovers(), 0);
}

}  // namespace

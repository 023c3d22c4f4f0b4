// The files layer in-process: the two layers of the game folder, creates that replace whole and
// never write through a link, reads that open plain files only, leftovers of killed writes, and
// the launch lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "folder.h"
#include "host/files.h"
#include "runtime/dos.h"

namespace {

using files_test::GameFolder;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

std::string read_through(int f)
{
    std::string text(256, '\0');
    const long got = dos::read(f, text.data(), text.size());
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// What a program reading `name` gets: the contents, or "error N".
std::string read_name(const std::string& name, dos::Access access = dos::Access::read)
{
    const int f = dos::open(name, access);
    if (f < 0) return "error " + std::to_string(-f);
    const std::string text = read_through(f);
    dos::close(f);
    return text;
}

TEST_F(GameFolder, ReadsFindTheUsersFileFirstThenTheInstalledOneRegardlessOfCase)
{
    install();
    write_file(installed_path("RUCKON.QBM"), "installed picture");
    write_file(installed_path("Music.s3m"), "installed music");
    write_file(user_path("ruckon.qbm"), "user's picture");
    struct Case {
        const char* name;
        const char* read;
    } const cases[] = {
        {"ruckon.qbm", "user's picture"}, {"RUCKON.QBM", "user's picture"},
        {"MUSIC.S3M", "installed music"}, {"music.s3m", "installed music"},
        {"hiscores.dat", "error 2"},      {"nofolder/ruckon.qbm", "error 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_name(c.name), c.read) << c.name;
        EXPECT_EQ(read_name(c.name, dos::Access::read_write), c.read) << c.name;
    }
    EXPECT_EQ(host::files::resolve("music.s3m"), installed_path("Music.s3m"));
}

TEST_F(GameFolder, WritesGoToTheUsersFolderAndNeverIntoTheInstalledOne)
{
    install();
    write_file(installed_path("hiscores.dat"), "installed table");
    write_file(installed_path("voice.vol"), "I");
    write_file(installed_path("hall.qbm"), "installed picture");
    const auto before = installed_tree();

    EXPECT_EQ(dos::replace("HISCORES.DAT", "user's table"), 0);
    const int f = dos::create("voice.vol");
    ASSERT_GE(f, 0);
    EXPECT_EQ(dos::write(f, "U", 1), 1);
    EXPECT_EQ(dos::close(f), 0);
    // An installed file opened for writing gives a handle that writes nothing.
    const int picture = dos::open("hall.qbm", dos::Access::read_write);
    ASSERT_GE(picture, 0);
    EXPECT_LT(dos::write(picture, "x", 1), 0);
    EXPECT_EQ(dos::close(picture), 0);

    EXPECT_EQ(installed_tree(), before);
    EXPECT_EQ(read_name("hiscores.dat"), "user's table");
    EXPECT_EQ(read_file(user_path("voice.vol")), "U");
}

TEST_F(GameFolder, NothingIsWrittenWhenTheCurrentFolderIsTheInstalledOne)
{
    install();
    write_file(installed_path("hiscores.dat"), "installed table");
    ASSERT_EQ(chdir(installed.path().c_str()), 0);
    EXPECT_EQ(dos::replace("hiscores.dat", "new"), -dos::access_denied);
    EXPECT_EQ(dos::create("voice.vol"), -dos::access_denied);
    EXPECT_EQ(read_file(installed_path("hiscores.dat")), "installed table");
    EXPECT_FALSE(file_exists(installed_path("voice.vol")));
}

// A FIFO, a device or a folder under a file's name is not a file: the open never blocks, and
// the reader hears what it hears of a missing file (a folder is access denied, as on DOS).
TEST_F(GameFolder, ReadsOpenOnlyPlainFilesAndNeverBlock)
{
    ASSERT_EQ(mkfifo(user_path("ruckon.qbm").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", user_path("credits.qbm").c_str()), 0);
    ASSERT_EQ(mkdir(user_path("hall.qbm").c_str(), 0755), 0);
    write_file(user_path("real.qbm"), "picture");
    ASSERT_EQ(symlink("real.qbm", user_path("linked.qbm").c_str()), 0);
    struct Case {
        const char* name;
        const char* read;
    } const cases[] = {
        {"ruckon.qbm", "error 2"},
        {"credits.qbm", "error 2"},
        {"hall.qbm", "error 5"},
        {"linked.qbm", "picture"},
    };
    for (const Case& c : cases)
        for (dos::Access access : {dos::Access::read, dos::Access::read_write})
            EXPECT_EQ(read_name(c.name, access), c.read) << c.name;
}

// The group-writable folder: somebody else's link under the name of a file that is written.
TEST_F(GameFolder, ACreateReplacesALinkAndNeverWritesThroughIt)
{
    write_file(elsewhere.file("mine"), "precious");
    ASSERT_EQ(symlink(elsewhere.file("mine").c_str(), user_path("VOICE.VOL").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.file("mine").c_str(), user_path("ruckon.cfg").c_str()), 0);

    const int f = dos::create("voice.vol");
    ASSERT_GE(f, 0);
    EXPECT_EQ(dos::write(f, "\x42", 1), 1);
    EXPECT_EQ(dos::close(f), 0);
    EXPECT_EQ(dos::replace("RUCKON.CFG", "52513\r\n"), 0);

    EXPECT_EQ(read_file(elsewhere.file("mine")), "precious");
    struct stat st {};
    for (const char* name : {"VOICE.VOL", "ruckon.cfg"}) {
        ASSERT_EQ(lstat(user_path(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name << " is a file of its own now";
    }
    EXPECT_EQ(read_file(user_path("VOICE.VOL")), "\x42");
    EXPECT_EQ(read_file(user_path("ruckon.cfg")), "52513\r\n");
}

TEST_F(GameFolder, ACreateRefusesReadOnlyFilesAndFolders)
{
    write_file(user_path("voice.vol"), "\x42");
    chmod(user_path("voice.vol").c_str(), 0444);
    ASSERT_EQ(mkdir(user_path("hiscores.dat").c_str(), 0755), 0);
    EXPECT_EQ(dos::create("voice.vol"), -dos::access_denied);
    EXPECT_EQ(dos::replace("hiscores.dat", "table"), -dos::access_denied);
    EXPECT_EQ(dos::create("nofolder/voice.vol"), -dos::path_not_found);
    EXPECT_EQ(read_file(user_path("voice.vol")), "\x42");
    EXPECT_EQ(leftovers(), 0);
}

// Readers see the old file until the new one is complete; the old file's permissions (a table
// shared by a group) are kept.
TEST_F(GameFolder, TheOldFileStaysUntilTheNewOneIsClosed)
{
    write_file(user_path("hiscores.dat"), "old table");
    chmod(user_path("hiscores.dat").c_str(), 0664);
    const int f = dos::create("hiscores.dat");
    ASSERT_GE(f, 0);
    EXPECT_EQ(dos::write(f, "new ", 4), 4);
    EXPECT_EQ(read_name("hiscores.dat"), "old table");
    EXPECT_EQ(dos::write(f, "table", 5), 5);
    EXPECT_EQ(read_name("hiscores.dat"), "old table");
    EXPECT_EQ(dos::close(f), 0);
    EXPECT_EQ(read_name("hiscores.dat"), "new table");
    struct stat st {};
    ASSERT_EQ(stat(user_path("hiscores.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(leftovers(), 0);
}

// A killed write leaves its temporary file unlocked; the next write in the folder removes it,
// and nothing else: not a temporary file that a live write holds, not other hidden files.
TEST_F(GameFolder, TheNextWriteRemovesTheLeftoversOfKilledWritesOnly)
{
    const int live = dos::create("voice.vol");
    ASSERT_GE(live, 0);
    write_file(user_path(".rk97-Ab12Cd.tmp"), "killed");
    write_file(user_path(".rk97-Ab12.tmp"), "not ours");
    write_file(user_path(".other"), "not ours");
    write_file(user_path("old.tmp"), "not ours");
    ASSERT_EQ(leftovers(), 2);

    EXPECT_EQ(dos::replace("hiscores.dat", "table"), 0);
    EXPECT_FALSE(file_exists(user_path(".rk97-Ab12Cd.tmp")));
    EXPECT_EQ(leftovers(), 1) << "the live write's file stays";
    for (const char* name : {".rk97-Ab12.tmp", ".other", "old.tmp"})
        EXPECT_TRUE(file_exists(user_path(name))) << name;

    EXPECT_EQ(dos::write(live, "\x42", 1), 1);
    EXPECT_EQ(dos::close(live), 0);
    EXPECT_EQ(read_file(user_path("voice.vol")), "\x42");
    EXPECT_EQ(leftovers(), 0);
}

// Pictures of the screen, sound and traces go where the user says, but never through a link
// standing there, and a FIFO with no reader does not hold the program up.
TEST_F(GameFolder, OutputsFollowNoLinkAndNeverBlock)
{
    write_file(elsewhere.file("mine"), "precious");
    ASSERT_EQ(symlink(elsewhere.file("mine").c_str(), user_path("trace.txt").c_str()), 0);
    ASSERT_EQ(mkfifo(user_path("music.wav").c_str(), 0644), 0);
    for (const auto mode : {host::files::Output::truncate, host::files::Output::append}) {
        EXPECT_LT(host::files::create_output("trace.txt", mode), 0);
        EXPECT_LT(host::files::create_output("music.wav", mode), 0);
    }
    EXPECT_EQ(read_file(elsewhere.file("mine")), "precious");
    std::FILE* trace = dos::append_to("new-trace.txt");
    ASSERT_NE(trace, nullptr);
    std::fputs("pass\n", trace);
    std::fclose(trace);
    trace = dos::append_to("new-trace.txt");
    ASSERT_NE(trace, nullptr);
    std::fputs("end\n", trace);
    std::fclose(trace);
    EXPECT_EQ(read_file(user_path("new-trace.txt")), "pass\nend\n");
}

TEST_F(GameFolder, OneLaunchAtATimeHoldsTheFolder)
{
    bool busy = true;
    {
        host::files::Lock first = host::files::try_lock_launch(busy);
        EXPECT_TRUE(first.held());
        EXPECT_FALSE(busy);
        const host::files::Lock second = host::files::try_lock_launch(busy);
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(busy);
    }
    EXPECT_TRUE(std::filesystem::is_empty(user.path())) << "the lock file goes with the launch";
    const host::files::Lock again = host::files::try_lock_launch(busy);
    EXPECT_TRUE(again.held());
    EXPECT_FALSE(busy);
}

// Anything planted under the lock file's name refuses the launch with a line naming it, and
// nothing is written through it; a lock file of the player's own left by a launch that was
// killed is taken.
TEST_F(GameFolder, AnythingButTheGamesOwnLockFileRefusesTheLaunch)
{
    const std::string lock_name = user_path(".run.lock");
    write_file(elsewhere.file("mine"), "precious");
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* says;  // empty: the lock is taken
    };
    const Case cases[] = {
        {"a link",
         [&] { ASSERT_EQ(symlink(elsewhere.file("mine").c_str(), lock_name.c_str()), 0); },
         ".run.lock: a link, not the game's own lock file; the launch is refused"},
        {"a folder", [&] { ASSERT_EQ(mkdir(lock_name.c_str(), 0700), 0); },
         ".run.lock: a folder, not the game's own lock file; the launch is refused"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(lock_name.c_str(), 0600), 0); },
         ".run.lock: not a regular file, not the game's own lock file; the launch is refused"},
        {"another name of a file",
         [&] { ASSERT_EQ(link(elsewhere.file("mine").c_str(), lock_name.c_str()), 0); },
         ".run.lock: a file with other names, not the game's own lock file; the launch is refused"},
        {"a leftover of the player's own", [&] { write_file(lock_name, ""); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        bool busy = true;
        std::string refused;
        {
            const host::files::Lock lock = host::files::try_lock_launch(busy, refused);
            EXPECT_EQ(lock.held(), *c.says == '\0');
            EXPECT_FALSE(busy);
            EXPECT_EQ(refused, c.says);
        }
        EXPECT_EQ(read_file(elsewhere.file("mine")), "precious");
        std::filesystem::remove(lock_name);
    }
}

}  // namespace

namespace {

// A game on two machines holds the hall of fame in memory: the joiner reads the host's table
// (or none) and never touches its own file; the host's changes go on to its disk.
TEST_F(GameFolder, AFileHeldInMemoryIsReadAndReplacedThereAndOnlyWrittenThroughWhenAsked)
{
    install();
    struct Release {
        ~Release() { host::files::release_from_memory("hiscores.dat"); }
    } release;
    write_file(user_path("hiscores.dat"), "the joiner's own");
    host::files::hold_in_memory("hiscores.dat", std::nullopt, false);
    EXPECT_EQ(read_name("HISCORES.DAT"), "error 2");
    host::files::hold_in_memory("hiscores.dat", std::string("the host's"), false);
    EXPECT_EQ(read_name("hiscores.dat"), "the host's");
    EXPECT_EQ(read_name("hiscores.dat", dos::Access::read_write), "error 5");
    EXPECT_EQ(dos::replace("Hiscores.dat", "with a new entry"), 0);
    EXPECT_EQ(read_name("hiscores.dat"), "with a new entry");
    EXPECT_EQ(read_file(user_path("hiscores.dat")), "the joiner's own");

    host::files::hold_in_memory("hiscores.dat", std::string("the host's"), true);
    EXPECT_EQ(dos::replace("hiscores.dat", "the host's, a new entry"), 0);
    EXPECT_EQ(read_name("hiscores.dat"), "the host's, a new entry");
    EXPECT_EQ(read_file(user_path("hiscores.dat")), "the host's, a new entry");
    EXPECT_EQ(read_name("ruckon.qbm"), "error 2") << "only the file held is";
    host::files::release_from_memory("HISCORES.DAT");
    write_file(user_path("hiscores.dat"), "on the disk");
    EXPECT_EQ(read_name("hiscores.dat"), "on the disk");
}

}  // namespace

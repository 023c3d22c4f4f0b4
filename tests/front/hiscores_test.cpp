// The hall-of-fame file: reading damaged and hand-edited files, writing it whole, and the order.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "padhiscr.h"
#include "support.h"

using namespace padhiscr;
using fronttest::read_file;
using fronttest::write_file;

namespace {

// Eight spaces, not the nine of a filled name: an entry reads back like this both from the
// defaults and from an empty or missing name line.
const std::string blank8(8, ' ');

// Each test works in a folder of its own as the game folder, and goes back afterwards.
class HiscoresTest : public testing::Test {
protected:
    // The old folder is noted before the change, because relative names such as hiscores.dat must
    // resolve inside `dir_` from here on. The blocks of `h` are taken before a test reads or sets
    // an entry.
    void SetUp() override
    {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        take_blocks(h);
    }
    void TearDown() override
    {
        free_blocks(h);
        std::filesystem::current_path(old_cwd_);
    }

    // Puts a whole table into `h` as given, with no padding, so short names compare directly.
    // Entries count from 1 and the vector from 0; it must hold at least `entries` rows, since the
    // indexing is unchecked.
    void fill(const std::vector<std::pair<std::string, std::string>>& table)
    {
        for (int k = 1; k <= entries; ++k) {
            set_na(h, k, table[static_cast<std::size_t>(k - 1)].first);
            set_sc(h, k, table[static_cast<std::size_t>(k - 1)].second);
        }
    }

    fronttest::TempDir dir_;
    std::filesystem::path old_cwd_;
    Hall h;
};

// Ten records of 19 bytes: eight spaces, seven zeros and two line ends, 190 bytes in all.
std::string default_file()
{
    std::string text;
    for (int k = 0; k < 10; ++k) text += blank8 + "\r\n0000000\r\n";
    return text;
}

}  // namespace

TEST_F(HiscoresTest, MissingFileGivesDefaultsAndCreatesNothing)
{
    readfile(h);
    for (int k = 1; k <= entries; ++k) {
        EXPECT_EQ(get_na(h, k), blank8);
        EXPECT_EQ(get_sc(h, k), "0000000");
    }
    EXPECT_FALSE(fronttest::exists("hiscores.dat"));
}

// A name is cut or padded to nine characters and a score to seven, with the padding on the right.
// CR LF, a lone LF and a lone CR each end one line.
TEST_F(HiscoresTest, LinesAreCutAndPadded)
{
    struct Case {
        std::string what, file;
        std::string na1, sc1, na2, sc2;
    };
    const std::string longline(100000, 'Q');
    // The explicit lengths 5 and 9 keep the NUL from ending the strings early. The literals are
    // split after \x80 because the digits that follow would otherwise be taken into the hex
    // escape.
    const Case cases[] = {
        {"long name", "ABCDEFGHIJKL\r\n0001000\r\nAB\r\n12\r\n", "ABCDEFGHI", "0001000",
         "AB       ", "12     "},
        {"empty lines", "\r\n\r\nX\r\n", blank8, "       ", "X        ", "       "},
        {"LF alone", "ACE\n0001250\nBOB\n0000900\n", "ACE      ", "0001250", "BOB      ",
         "0000900"},
        {"CR alone", "ACE\r0001250\rBOB\r0000900\r", "ACE      ", "0001250", "BOB      ",
         "0000900"},
        {"NUL and binary", std::string("A\0B\xff\x01", 5) + "\r\n00\x80" + "0001\r\n",
         std::string("A\0B\xff\x01    ", 9),
         "00\x80"
         "0001",
         blank8, "       "},
        {"100 000 characters", longline + "\r\n" + longline + "\r\nNEXT\r\n0000007\r\n",
         "QQQQQQQQQ", "QQQQQQQ", "NEXT     ", "0000007"},
        {"three lines", "ONE\r\n0000100\r\nTWO", "ONE      ", "0000100", "TWO      ", "       "},
    };
    // All cases share one `h`, so each read must also overwrite what the last one left: BOB from
    // the CR case has to be gone when the binary case expects a blank second entry.
    for (const Case& c : cases) {
        write_file("hiscores.dat", c.file);
        readfile(h);
        EXPECT_EQ(get_na(h, 1), c.na1) << c.what;
        EXPECT_EQ(get_sc(h, 1), c.sc1) << c.what;
        EXPECT_EQ(get_na(h, 2), c.na2) << c.what;
        EXPECT_EQ(get_sc(h, 2), c.sc2) << c.what;
        for (int k = 3; k <= entries; ++k) {
            EXPECT_EQ(get_na(h, k), blank8) << c.what << " entry " << k;
            EXPECT_EQ(get_sc(h, k), "       ") << c.what << " entry " << k;
        }
    }
}

// An entry takes two lines, so ten lines end with entry 5. The scores after it are seven spaces,
// not the zeros that a missing file gives.
TEST_F(HiscoresTest, TenLinesFillFiveEntries)
{
    std::string file;
    for (int k = 1; k <= 5; ++k)
        file += "P" + std::to_string(k) + "\r\n000000" + std::to_string(k) + "\r\n";
    write_file("hiscores.dat", file);
    readfile(h);
    EXPECT_EQ(get_na(h, 5), "P5       ");
    EXPECT_EQ(get_sc(h, 5), "0000005");
    EXPECT_EQ(get_na(h, 6), blank8);
    EXPECT_EQ(get_sc(h, 10), "       ");
}

// The other tests use the lower-case name, so on a case-sensitive file system both spellings have
// to be found.
TEST_F(HiscoresTest, NameFoundRegardlessOfCase)
{
    write_file("HISCORES.DAT", "UPPER\r\n0000042\r\n");
    readfile(h);
    EXPECT_EQ(get_na(h, 1), "UPPER    ");
}

// The eight-space names come back as nine, so each record grows from 19 to 20 bytes and the file
// from 190 to 200.
TEST_F(HiscoresTest, ReadAndWriteAgainMakesNamesNineCharacters)
{
    write_file("hiscores.dat", default_file());
    readfile(h);
    writefile(h);
    std::string expected;
    for (int k = 0; k < 10; ++k) expected += std::string(9, ' ') + "\r\n0000000\r\n";
    EXPECT_EQ(read_file("hiscores.dat"), expected);
}

TEST_F(HiscoresTest, WriteReplacesTheFileWholeAndKeepsItsMode)
{
    write_file("hiscores.dat", "OLD\r\n0000001\r\n");
    // A replacement is a new file with a mode of its own, so the old mode has to be carried over
    // to it.
    chmod("hiscores.dat", 0600);
    setdefault(h);
    set_na(h, 1, "ACE      ");
    set_sc(h, 1, "0001250");
    writefile(h);
    EXPECT_EQ(read_file("hiscores.dat"), file_text(h));
    struct stat st {};
    ASSERT_EQ(stat("hiscores.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int files = 0;
    // The folder started empty, so a count of one means that only hiscores.dat is there.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(".")) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

// Renaming over a file needs write permission on the folder, not on the file, so mode 0444 alone
// would not stop a replacement; the write has to respect it itself.
TEST_F(HiscoresTest, ReadOnlyFileIsReadButNeverReplaced)
{
    const std::string old = "KEEP\r\n0000300\r\n";
    write_file("hiscores.dat", old);
    chmod("hiscores.dat", 0444);
    readfile(h);
    EXPECT_EQ(get_na(h, 1), "KEEP     ");
    set_na(h, 1, "NEW      ");
    writefile(h);
    EXPECT_EQ(read_file("hiscores.dat"), old);
}

TEST_F(HiscoresTest, DirectoryOfThatNameReadsAsDefaultsAndSurvivesAWrite)
{
    ASSERT_EQ(mkdir("hiscores.dat", 0700), 0);
    readfile(h);
    EXPECT_EQ(get_sc(h, 1), "0000000");
    writefile(h);
    EXPECT_TRUE(std::filesystem::is_directory("hiscores.dat"));
    // The one entry counted is the directory itself; the failed write must leave nothing beside
    // it.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(".")) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(HiscoresTest, WriteThatRunsOutOfSpaceLeavesTheOldFile)
{
    const std::string old = "KEEP\r\n0000300\r\n";
    write_file("hiscores.dat", old);
    setdefault(h);
    // A file size limit stands in for a full disk, for every user.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that `writefile` can handle.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Twenty bytes hold a single record, so the table cannot be written whole. Only the soft limit
    // is lowered, which lets an ordinary user raise it again.
    tiny.rlim_cur = 20;
    setrlimit(RLIMIT_FSIZE, &tiny);
    writefile(h);
    // The limit goes back before the signal handler, and both before the checks, so that no later
    // write of the test program meets the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read_file("hiscores.dat"), old);
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(".")) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

// Scores are filled with zeros to seven digits, and larger ones stop at 9999999: 12345678 would
// need eight.
TEST(ScoreText, SevenDigitsAndTheTopValue)
{
    EXPECT_EQ(score_text(1250), "0001250");
    EXPECT_EQ(score_text(0), "0000000");
    EXPECT_EQ(score_text(9999999), "9999999");
    EXPECT_EQ(score_text(12345678), "9999999");
    EXPECT_EQ(score_text(2147483647), "9999999");
}

// Anything but digits after the leading spaces makes the whole value 0. A short line "12" is
// padded to "12     " when read and so counts as 0, while "  12" is 12.
TEST(ScoreValue, LeadingSpacesThenDigitsOnly)
{
    EXPECT_EQ(score_value("0000100"), 100);
    EXPECT_EQ(score_value("  12"), 12);
    EXPECT_EQ(score_value("12     "), 0);
    EXPECT_EQ(score_value("       "), 0);
    EXPECT_EQ(score_value("-000005"), 0);
    EXPECT_EQ(score_value("ABC"), 0);
}

TEST_F(HiscoresTest, NewResultGoesAfterEqualScoresThatMayTradePlaces)
{
    fill({{"A", "0000090"},
          {"B", "0000080"},
          {"C", "0000080"},
          {"D", "0000070"},
          {"E", "0000060"},
          {"F", "0000060"},
          {"G", "0000050"},
          {"H", "0000040"},
          {"I", "0000030"},
          {"NEW", "0000080"}});
    sortscores(h);
    // NEW, from the last entry, lands behind both scores of 80 and ahead of 70. B and C change
    // places while E and F do not, so the sort is not stable, and this exact order is what is held
    // fast.
    const char* names[] = {"A", "C", "B", "NEW", "D", "E", "F", "G", "H", "I"};
    for (int k = 1; k <= entries; ++k) EXPECT_EQ(get_na(h, k), names[k - 1]) << "entry " << k;
}

TEST_F(HiscoresTest, HigherResultOnATableOfEqualScores)
{
    std::vector<std::pair<std::string, std::string>> table;
    for (int k = 1; k <= 9; ++k) table.push_back({"E" + std::to_string(k), "0000100"});
    table.push_back({"NEW", "0000500"});
    fill(table);
    sortscores(h);
    // NEW and E1 simply trade the first and last places; a stable sort would have put E1 second.
    const char* names[] = {"NEW", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "E9", "E1"};
    for (int k = 1; k <= entries; ++k) EXPECT_EQ(get_na(h, k), names[k - 1]) << "entry " << k;
}

// The stored byte and the glyph drawn for it are separate. Different bytes can share a glyph: 143
// and '[' both show 91, '.' and '`' both show 96, so a glyph cannot be turned back into its byte.
TEST(NameKeys, WhatAKeyStoresAndShows)
{
    struct Case {
        byte key, stored, glyph;
    };
    const Case cases[] = {
        {'a', 'A', 65}, {'Z', 'Z', 90},  {134, 143, 91},  {143, 143, 91}, {132, 142, 92},
        {148, 153, 93}, {' ', ' ', 94},  {'-', '-', 95},  {'.', '.', 96}, {'[', '[', 91},
        {'`', '`', 96}, {'1', '1', '1'}, {129, 129, 129},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stored_char(c.key), c.stored) << int(c.key);
        // The glyph is looked up from the stored byte, not the key: 'a' is stored as 'A' and shown
        // as 65, and 134 goes through 143 to 91.
        EXPECT_EQ(glyph_code(stored_char(c.key)), c.glyph) << int(c.key);
    }
}

// The field: walls of every level, the number displays, the closing banners, and two
// matches in a row.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"
#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/settings.h"
#include "host/video.h"
#include "procedures.h"
#include "rom_glyphs.h"

namespace {

// Both ends are inclusive: {'H', 100, 100, 220} is row 100 from column 100 through column 220, 121
// pixels.
struct Line {
    char kind;  // 'H' row, first and last column; 'V' column, first and last row
    int at, from, to;
};

// The walls of each level, in drawing order.
const std::vector<std::vector<Line>> level_walls = {
    {},
    {{'H', 100, 100, 220}},
    {{'H', 50, 100, 220}, {'H', 150, 100, 220}},
    {{'V', 160, 75, 125}},
    {{'V', 100, 75, 125}, {'V', 220, 75, 125}},
    {{'V', 100, 75, 125}, {'V', 220, 75, 125}, {'H', 100, 100, 220}},
    {{'V', 100, 75, 125}, {'V', 220, 75, 125}, {'H', 50, 100, 220}, {'H', 150, 100, 220}},
    {{'V', 100, 75, 125},
     {'V', 220, 75, 125},
     {'H', 50, 100, 220},
     {'H', 150, 100, 220},
     {'H', 100, 100, 220}},
    {{'V', 100, 50, 150},
     {'H', 50, 100, 150},
     {'V', 150, 50, 100},
     {'H', 100, 100, 150},
     {'V', 125, 100, 150},
     {'H', 150, 125, 150},
     {'H', 50, 170, 220},
     {'V', 195, 50, 150}},
    {{'H', 50, 100, 150},
     {'H', 100, 100, 150},
     {'H', 150, 100, 150},
     {'V', 150, 50, 150},
     {'V', 100, 50, 100},
     {'H', 50, 170, 220},
     {'V', 220, 50, 150}},
};

std::vector<int> walls_of(int level)
{
    std::vector<int> map(64000, 0);
    // Levels count from 1, hence the subtraction. Where lines cross, the later one overwrites the
    // earlier: on level 6 the horizontal comes last and leaves 240, not 241, at (100, 100) and
    // (220, 100), so the order of the table matters.
    for (const Line& l : level_walls[level - 1])
        for (int i = l.from; i <= l.to; ++i) {
            if (l.kind == 'H')
                map[l.at * 320 + i] = 240;
            else
                map[i * 320 + l.at] = 241;
        }
    return map;
}

// The VGA ROM's shape, as written out by hand, not the character set under test.
bool glyph_set(char c, int x, int y)
{
    return rom_glyphs::dot(static_cast<unsigned char>(c), x, y);
}

// Where a number display puts its dots.
void put_digits(std::vector<int>& map, const std::string& text, int x0, int y0)
{
    // A glyph's dots are set two pixels apart and its characters start 16 pixels apart, so dot (3,
    // 2) of the second character lands at column x0 + 16 + 6, row y0 + 4. Pixels between the dots
    // keep what the map already had.
    for (std::size_t d = 0; d < text.size(); ++d)
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 7; ++y)
                if (glyph_set(text[d], x, y))
                    map[(y0 + 2 * y) * 320 + x0 + 16 * int(d) + 2 * x] = 244;
}

byte message_pixel(int x, int y)
{
    // At (100, 50) the sum is 150, which is no multiple of 4, so the plain colour is expected; at
    // (100, 52) it is 152, a dot. A copy shifted by one row or column therefore fails the
    // comparison.
    return (x + y) % 4 == 0 ? fixture::message_dot : fixture::message;
}

class Levels : public Procedures, public testing::WithParamInterface<int> {};

TEST_P(Levels, FieldHasTheLevelsWallsAndTheNumbers)
{
    const int level = GetParam();
    m.level = static_cast<integer>(level);
    // Eight digits go to a seven-digit display, so only the last seven, 2345678, are expected; 89
    // is padded to 0000089.
    m.sc1 = 12345678;
    m.sc2 = 89;
    m.tim = 30;
    m.fadeupanddown();

    const std::vector<int> walls = walls_of(level);
    std::vector<int> digits(64000, 0);
    put_digits(digits, "2345678", 32, 182);
    put_digits(digits, "0000089", 180, 4);
    // Room for two digits and the terminator, which level 10 fills exactly.
    char shown[3];
    std::snprintf(shown, sizeof shown, "%02d", level);
    put_digits(digits, shown, 260, 182);
    put_digits(digits, "030", 32, 4);
    for (int i = 0; i < 64000; ++i) {
        const int x = i % 320, y = i / 320;
        const byte on_screen = Scr_Mem()[i];
        if (walls[i] != 0) {
            // This checks the table of walls rather than the screen: each wall has to lie within
            // the rectangle that mess covers.
            ASSERT_TRUE(x >= 100 && x <= 220 && y >= 50 && y <= 150) << x << "," << y;
            ASSERT_EQ(on_screen, walls[i]) << x << "," << y;
            ASSERT_EQ(m.bg[i], walls[i]) << x << "," << y;
        } else {
            // Without these two checks a stray wall pixel outside the table's lines would go
            // unnoticed.
            ASSERT_NE(on_screen, 240) << x << "," << y;
            ASSERT_NE(on_screen, 241) << x << "," << y;
        }
        ASSERT_EQ(on_screen == 244, digits[i] == 244) << x << "," << y;
        // Three digits span columns 32 to 32 + 2 x 16 + 12 = 76 and rows 4 to 16. The clock's dots
        // must be on the screen but not in bg, while the scores and the level number must be in
        // both.
        const bool clock = x >= 32 && x <= 76 && y >= 4 && y <= 16;
        ASSERT_EQ(m.bg[i] == 244, digits[i] == 244 && !clock) << x << "," << y;
        if (x >= 100 && x <= 220 && y >= 50 && y <= 150) {
            // mess is stored column by column, 101 rows to a column: (101, 52) is at 1 x 101 + 2 =
            // 103. It must hold the message's own pixels even where the screen shows a wall.
            ASSERT_EQ(m.mess[(x - 100) * 101 + y - 50], message_pixel(x, y));
        }
    }
}

// Range leaves out its end value, so the levels run from 1 to 10.
INSTANTIATE_TEST_SUITE_P(AllTen, Levels, testing::Range(1, 11));

struct BannerCase {
    const char* name;
    integer cpu;
    longint sc1, sc2;
    bool lost;
    // Nine characters, padding spaces included: the test indexes it up to (232 - 90) / 16 = 8.
    const char* text;
};

void PrintTo(const BannerCase& c, std::ostream* os)
{
    *os << c.name;
}

class Banners : public Procedures, public testing::WithParamInterface<BannerCase> {};

TEST_P(Banners, DotsOnTheDoubledGridOverTheMessageArea)
{
    const BannerCase& c = GetParam();
    m.cpu = c.cpu;
    m.sc1 = c.sc1;
    m.sc2 = c.sc2;
    m.level = 10;
    m.fadeupanddown();
    if (c.lost)
        m.game_over();
    else
        m.you_win();
    EXPECT_EQ(m.endprog, 1);
    for (int y = 50; y <= 150; ++y)
        for (int x = 90; x <= 232; ++x) {
            // Dots fall on even offsets from (90, 94). This test is made first, so glyph_set is
            // asked only for rows 0 to 6. Column 108, for example, is offset 18: character 1,
            // glyph column 9 % 8 = 1.
            const bool grid = (x - 90) % 2 == 0 && (y - 94) % 2 == 0 && y >= 94 && y <= 106;
            const bool dot =
                grid && glyph_set(c.text[(x - 90) / 16], (x - 90) / 2 % 8, (y - 94) / 2);
            // The banner is wider than the message area. Between columns 100 and 220 the message
            // must show around the dots; in the overhang on both sides it is enough that no other
            // pixel has the dots' colour.
            if (dot)
                ASSERT_EQ(pixel(x, y), 255) << x << "," << y;
            else if (x >= 100 && x <= 220)
                ASSERT_EQ(pixel(x, y), message_pixel(x, y)) << x << "," << y;
            else
                ASSERT_NE(pixel(x, y), 255) << x << "," << y;
        }
}

// Equal scores count for the first side: 0 to 0 gives the one-player win and 500 to 500 gives P1
// the demo.
INSTANTIATE_TEST_SUITE_P(
    Closing, Banners,
    testing::Values(BannerCase{"one_player_won", 1, 0, 0, false, " YOU WIN "},
                    BannerCase{"one_player_lost", 1, 100, 200, true, "GAME OVER"},
                    BannerCase{"demo_equal", 2, 500, 500, false, " P1 WINS "},
                    BannerCase{"two_players_p1", 0, 900, 100, false, " P1 WINS "},
                    BannerCase{"two_players_p2", 0, 100, 900, false, " P2 WINS "}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Frame after frame of a rally over level 8's walls, the screen is the background with only the
// paddles, the ball through its mask and the clock on it: nothing is left behind.
TEST_F(Procedures, EachFrameShowsTheBackgroundWithPaddlesBallAndClock)
{
    host::release_all_keys();
    m.cpu = 2;
    m.skillsp = 12;
    m.level = 8;
    m.levtim = 30;
    m.tim = 30;
    m.getready();
    m.fadeupanddown();
    // The ball's mask, as first and last row in each of its seven columns: column 0 covers rows 2
    // and 3, column 2 all of 0 to 6.
    constexpr int first[7] = {2, 1, 0, 0, 1, 1, 2}, last[7] = {3, 5, 6, 6, 6, 5, 3};
    int checked = 0;
    for (int frame = 0; frame < 1500 && m.endprog == 0; ++frame) {
        m.frame();
        // Where the old ball box reaches the clock or a paddle, its erase shows there until the
        // next frame redraws it; those frames are left out.
        const bool clear =
            m.rbx > 12 && m.rbx < 300 && m.obx > 12 && m.obx < 300 && m.rby > 20 && m.oby > 20;
        if (m.bmm == 0 || !clear) continue;
        ++checked;
        // The picture is built from bg, which already has the walls, scores and level number, and
        // the moving parts are laid over it.
        std::vector<int> want(m.bg, m.bg + 64000);
        for (int x = 0; x < 6; ++x)
            for (int r = 0; r < 40; ++r) {
                // Paddle pictures are stored by column, 40 rows each, and p1y and p2y mark the
                // middle: at 180 a paddle covers rows 160 to 199.
                want[(m.p1y - 20 + r) * 320 + 5 + x] = m.p1[x * 40 + r];
                want[(m.p2y - 20 + r) * 320 + 309 + x] = m.p2[x * 40 + r];
            }
        for (int c = 0; c < 7; ++c)
            for (int j = first[c]; j <= last[c]; ++j)
                want[(m.rby + j - 3) * 320 + m.rbx + c] = m.ball[c * 7 + j];
        char clock[8];
        std::snprintf(clock, sizeof clock, "%03d", m.tim);
        put_digits(want, clock, 32, 4);
        for (int i = 0; i < 64000; ++i)
            ASSERT_EQ(Scr_Mem()[i], want[i])
                << "frame " << frame << " at " << i % 320 << "," << i / 320;
    }
    // Frames can be skipped and the match can end early; this floor keeps the test from passing
    // with hardly a frame compared.
    EXPECT_GT(checked, 500);
}

// A one-player match of ten levels too short for a serve: equal scores carry it to the win.
TEST(Matches, TwoInARowStartAlike)
{
    const testing_support::TempDir dir("match-twice");
    const std::string trace = dir / "trace.txt";
    setenv("RUCKON_TRACE", trace.c_str(), 1);
    // The settings are read again after each change to the environment: here so the matches write
    // their trace, and below so later tests run without it.
    host::settings::read();
    MatchSettings settings;
    settings.cpu = 1;
    settings.levtim = 0;
    const MatchResult first = play_match(settings);
    const MatchResult second = play_match(settings);
    unsetenv("RUCKON_TRACE");
    host::settings::read();
    EXPECT_EQ(first.sc1, 0);
    EXPECT_EQ(second.terminat, 0);

    std::vector<std::vector<fixture::TraceLine>> matches;
    for (const fixture::TraceLine& line : fixture::read_trace(trace)) {
        if (line.kind == "match") matches.emplace_back();
        // A line ahead of the first match line would leave no vector to add to, and back() on an
        // empty vector is undefined.
        ASSERT_FALSE(matches.empty());
        matches.back().push_back(line);
    }
    ASSERT_EQ(matches.size(), 2u);
    ASSERT_EQ(matches[0].size(), matches[1].size());
    // One match line, 700 passes and one end line, or 70 passes for each of the ten levels. The
    // match line takes index 0, so pass n is at index n.
    ASSERT_EQ(matches[0].size(), 1 + 700 + 1u);
    const char* same[] = {"n",        "level",    "tim",     "hr",      "bm",  "bmm",
                          "bx",       "p1y",      "p1yy",    "sc1",     "sc2", "win",
                          "endlevel", "gameover", "endprog", "terminat"};
    for (std::size_t i : {std::size_t(1), std::size_t(2), std::size_t(700)})
        for (const char* field : same)
            EXPECT_EQ(matches[0][i].fields.at(field), matches[1][i].fields.at(field))
                << "pass " << i << " " << field;
    // The first match ended on level 10, so a second one that kept its state would not start at
    // level 1.
    EXPECT_EQ(matches[1][1].i("level"), 1);
    EXPECT_EQ(matches[1][1].i("tim"), 0);
    EXPECT_EQ(matches[1][700].i("win"), 1);
    EXPECT_EQ(matches[1][700].i("level"), 10);
}

}  // namespace

// The picture files in the game directory: their format, the palette entries and pixel indices
// that the game gives roles, the sprites at the places the match cuts them from, legible text
// areas on clear glass, and a painter that makes the same bytes every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "file_io.h"
#include "game_folder.h"
#include "run.h"
#include "temp_dir.h"

namespace {

constexpr int file_size = 64768;

struct Rgb {
    int r, g, b;
};

struct Rect {
    int x0, y0, x1, y1;  // inclusive
};

struct Qbm {
    std::vector<std::uint8_t> bytes;

    int pixel(int x, int y) const { return bytes[768 + y * 320 + x]; }
    Rgb entry(int i) const { return {bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]}; }
    std::set<int> indices_in(Rect r) const
    {
        std::set<int> used;
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) used.insert(pixel(x, y));
        return used;
    }
};

std::vector<std::uint8_t> read_bytes(const std::string& path)
{
    const std::string bytes = testing_support::read_file(path);
    return {bytes.begin(), bytes.end()};
}

Qbm load(const std::string& name)
{
    return {read_bytes(testing_support::game_dir() + "/" + name)};
}

// Largest difference of one channel: two colours that differ by this much are told apart at
// a glance, also when one of them is drawn as a pattern of dots.
int contrast(Rgb a, Rgb b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

int luminance(Rgb c)
{
    return (c.r * 30 + c.g * 59 + c.b * 11) / 100;
}

// The share of the area's pixels whose colour is darker than `limit`.
double dark_share(const Qbm& q, Rect r, int limit)
{
    int dark = 0;
    int all = 0;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x, ++all)
            if (luminance(q.entry(q.pixel(x, y))) < limit) ++dark;
    return double(dark) / all;
}

const char* const picture_names[] = {"ruckon.qbm", "sprites.qbm", "credits.qbm", "hall.qbm"};

TEST(PictureFiles, AreFullPicturesWithSixBitPalettes)
{
    for (const char* name : picture_names) {
        SCOPED_TRACE(name);
        const Qbm q = load(name);
        ASSERT_EQ(q.bytes.size(), std::size_t(file_size));
        for (int i = 0; i < 768; ++i) ASSERT_LE(q.bytes[i], 63) << "palette byte " << i;
    }
}

TEST(PictureFiles, PainterWritesTheSameBytesEveryTime)
{
    const testing_support::TempDir dir("pictures");
    const testing_support::RunResult painted =
        testing_support::run_program({PICTUREGEN, dir.path()});
    ASSERT_EQ(painted.code, 0) << painted.err;
    for (const char* name : picture_names) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> fresh = read_bytes(dir / name);
        EXPECT_EQ(fresh.size(), std::size_t(file_size));
        EXPECT_TRUE(fresh == load(name).bytes);
    }
}

// Anything on the field in 240 or 241 would act as a wall; 244 and 255 are the numbers' and
// banners' own colours, and the menu's lines own 245 to 254.
TEST(Field, UsesNoEntryFrom240Up)
{
    const Qbm field = load("ruckon.qbm");
    ASSERT_EQ(field.bytes.size(), std::size_t(file_size));
    const std::set<int> used = field.indices_in({0, 0, 319, 199});
    EXPECT_LT(*used.rbegin(), 240);
}

TEST(Field, RoleColoursStandOutWhereTheyAreDrawn)
{
    const Qbm field = load("ruckon.qbm");
    ASSERT_EQ(field.bytes.size(), std::size_t(file_size));
    struct Role {
        int index;
        Rect area;
        const char* what;
    };
    const Role roles[] = {
        {240, {100, 50, 220, 150}, "horizontal walls in the walls' area"},
        {241, {100, 50, 220, 150}, "vertical walls in the walls' area"},
        {244, {32, 182, 140, 194}, "digits of player 1's score"},
        {244, {180, 4, 288, 16}, "digits of player 2's score"},
        {244, {260, 182, 288, 194}, "digits of the level"},
        {244, {32, 4, 76, 16}, "digits of the clock"},
        {255, {90, 94, 232, 106}, "banner dots"},
    };
    for (const Role& role : roles) {
        SCOPED_TRACE(role.what);
        for (int used : field.indices_in(role.area))
            EXPECT_GE(contrast(field.entry(role.index), field.entry(used)), 24) << "index " << used;
    }
}

// The menu's lines are white, or grey (32, 32, 32) when out of use, in dots over the field.
TEST(Field, MenuLinesHaveADarkBackdrop)
{
    const Qbm field = load("ruckon.qbm");
    ASSERT_EQ(field.bytes.size(), std::size_t(file_size));
    const int widest[10] = {5, 11, 11, 11, 6, 7, 9, 12, 7, 4};
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE("menu line " + std::to_string(k + 1));
        const Rect line{160 - 8 * widest[k], 4 + 20 * k, 160 + 8 * widest[k] - 1, 16 + 20 * k};
        EXPECT_GE(dark_share(field, line, 20), 0.95);
    }
}

// The match cuts paddle 1 from columns 0 to 5, paddle 2 from 6 to 11 (rows 0 to 39), and the
// ball from the box of columns 12 to 18 and rows 0 to 6, drawn through its 34-pixel mask.
constexpr int ball_rows[7][2] = {{2, 3}, {1, 5}, {0, 6}, {0, 6}, {1, 6}, {1, 5}, {2, 3}};

TEST(SpriteSheet, IsInTheFieldsPalette)
{
    const Qbm sheet = load("sprites.qbm");
    const Qbm field = load("ruckon.qbm");
    ASSERT_EQ(sheet.bytes.size(), std::size_t(file_size));
    ASSERT_EQ(field.bytes.size(), std::size_t(file_size));
    EXPECT_TRUE(std::equal(sheet.bytes.begin(), sheet.bytes.begin() + 768, field.bytes.begin()));
}

TEST(SpriteSheet, PaddlesAreColouredInEveryPixel)
{
    const Qbm sheet = load("sprites.qbm");
    ASSERT_EQ(sheet.bytes.size(), std::size_t(file_size));
    for (int x0 : {0, 6}) {
        SCOPED_TRACE("paddle from column " + std::to_string(x0));
        std::set<int> used;
        for (int y = 0; y < 40; ++y)
            for (int x = x0; x < x0 + 6; ++x) {
                const int p = sheet.pixel(x, y);
                EXPECT_NE(p, 0) << x << "," << y;
                EXPECT_LT(p, 240) << x << "," << y;
                used.insert(p);
            }
        EXPECT_GE(used.size(), 6u) << "a shaded paddle has several colours";
    }
}

TEST(SpriteSheet, BallLiesInsideItsMask)
{
    const Qbm sheet = load("sprites.qbm");
    ASSERT_EQ(sheet.bytes.size(), std::size_t(file_size));
    int coloured = 0;
    std::set<int> used;
    for (int c = 0; c < 7; ++c)
        for (int j = 0; j < 7; ++j) {
            const int p = sheet.pixel(12 + c, j);
            const bool in_mask = j >= ball_rows[c][0] && j <= ball_rows[c][1];
            if (in_mask) {
                EXPECT_NE(p, 0) << c << "," << j;
                EXPECT_LT(p, 240) << c << "," << j;
                ++coloured;
                used.insert(p);
            } else {
                EXPECT_EQ(p, 0) << c << "," << j << " lies outside the mask and is never drawn";
            }
        }
    EXPECT_EQ(coloured, 34);
    EXPECT_GE(used.size(), 4u) << "a shaded ball has several colours";
}

// Paddles are drawn whole, their rounded ends in the lane's colours: so each lane column must
// be one colour from top to bottom.
TEST(SpriteSheet, PaddleEndsMatchTheLanes)
{
    const Qbm sheet = load("sprites.qbm");
    const Qbm field = load("ruckon.qbm");
    ASSERT_EQ(sheet.bytes.size(), std::size_t(file_size));
    ASSERT_EQ(field.bytes.size(), std::size_t(file_size));
    for (const auto& [sheet_x, lane_x] : {std::pair{0, 5}, std::pair{6, 309}}) {
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE("lane column " + std::to_string(lane_x + x));
            EXPECT_EQ(field.indices_in({lane_x + x, 0, lane_x + x, 199}).size(), 1u);
            for (int y : {0, 39}) {
                const int p = sheet.pixel(sheet_x + x, y);
                if (x == 0 || x == 5) {
                    EXPECT_EQ(p, field.pixel(lane_x + x, 0));
                }
            }
        }
    }
}

// Pages: 250 is the text, set to white by the game; 251 the name-entry cursor.
TEST(Pages, UseNeitherTextNorCursorEntry)
{
    for (const char* name : {"credits.qbm", "hall.qbm"}) {
        SCOPED_TRACE(name);
        const Qbm q = load(name);
        ASSERT_EQ(q.bytes.size(), std::size_t(file_size));
        const std::set<int> used = q.indices_in({0, 0, 319, 199});
        EXPECT_EQ(used.count(250), 0u);
        EXPECT_EQ(used.count(251), 0u);
    }
}

TEST(Pages, TextAreasAreDark)
{
    struct Area {
        const char* name;
        Rect rect;
    };
    std::vector<Area> areas = {
        {"credits.qbm", {18, 4, 305, 16}},    {"credits.qbm", {18, 24, 305, 36}},
        {"credits.qbm", {10, 124, 310, 196}}, {"hall.qbm", {16, 4, 303, 16}},
        {"hall.qbm", {90, 94, 247, 106}},
    };
    for (int n = 0; n < 10; ++n) {
        areas.push_back({"hall.qbm", {15, 4 + 20 * n, 158, 16 + 20 * n}});
        areas.push_back({"hall.qbm", {196, 4 + 20 * n, 307, 16 + 20 * n}});
    }
    for (const Area& a : areas) {
        SCOPED_TRACE(std::string(a.name) + " rows " + std::to_string(a.rect.y0));
        const Qbm q = load(a.name);
        ASSERT_EQ(q.bytes.size(), std::size_t(file_size));
        EXPECT_GE(dark_share(q, a.rect, 20), 0.95);
    }
}

// The boxes that text can fill (to the last dot a glyph of these screens sets), grown by a
// margin of two pixels, hold nothing but the dark glass of one pane: no rim, no badge, no other
// shape, no sky. The glass is the ramp from entry 97, whose lower half the faces use. On the
// field: the match's numbers and banners, and the menu's lines at their widest.
TEST(PictureFiles, EveryTextSitsOnClearGlassWithAMargin)
{
    constexpr int margin = 2;
    constexpr int glass_first = 97;
    constexpr int glass_face_last = 104;
    struct Area {
        const char* name;
        const char* what;
        Rect rect;
    };
    std::vector<Area> areas = {
        {"credits.qbm", "notice", {18, 4, 302, 16}},
        {"credits.qbm", "makers", {18, 24, 302, 36}},
        {"hall.qbm", "prompt", {16, 4, 300, 16}},
        {"hall.qbm", "name field", {90, 94, 246, 106}},
    };
    for (int n = 0; n < 4; ++n)
        areas.push_back({"credits.qbm", "role", {10, 124 + 20 * n, 310, 136 + 20 * n}});
    const Area numbers[] = {
        {"ruckon.qbm", "clock", {32, 4, 76, 16}},
        {"ruckon.qbm", "player 2's score", {180, 4, 288, 16}},
        {"ruckon.qbm", "player 1's score", {32, 182, 140, 194}},
        {"ruckon.qbm", "level", {260, 182, 288, 194}},
        {"ruckon.qbm", "banner", {90, 94, 230, 106}},
    };
    areas.insert(areas.end(), std::begin(numbers), std::end(numbers));
    const int widest[10] = {5, 11, 11, 11, 6, 7, 9, 12, 7, 4};
    for (int k = 0; k < 10; ++k)
        areas.push_back({"ruckon.qbm",
                         "menu line",
                         {160 - 8 * widest[k], 4 + 20 * k, 156 + 8 * widest[k], 16 + 20 * k}});
    for (int n = 0; n < 10; ++n) {
        areas.push_back({"hall.qbm", "name", {15, 4 + 20 * n, 155, 16 + 20 * n}});
        areas.push_back({"hall.qbm", "score", {196, 4 + 20 * n, 304, 16 + 20 * n}});
    }
    for (const Area& a : areas) {
        SCOPED_TRACE(std::string(a.name) + " " + a.what + " from row " + std::to_string(a.rect.y0));
        const Qbm q = load(a.name);
        ASSERT_EQ(q.bytes.size(), std::size_t(file_size));
        const Rect around{a.rect.x0 - margin, a.rect.y0 - margin, a.rect.x1 + margin,
                          a.rect.y1 + margin};
        for (int y = around.y0; y <= around.y1; ++y)
            for (int x = around.x0; x <= around.x1; ++x) {
                const int p = q.pixel(x, y);
                ASSERT_TRUE(p >= glass_first && p <= glass_face_last)
                    << "index " << p << " at " << x << "," << y;
            }
    }
}

TEST(Pages, HallCursorHasAColourOfItsOwn)
{
    const Qbm hall = load("hall.qbm");
    ASSERT_EQ(hall.bytes.size(), std::size_t(file_size));
    const Rgb cursor = hall.entry(251);
    EXPECT_GE(contrast(cursor, {63, 63, 63}), 24) << "the cursor is told apart from the white text";
    for (int used : hall.indices_in({90, 94, 249, 106}))
        EXPECT_GE(contrast(cursor, hall.entry(used)), 24) << "index " << used;
}

}  // namespace

// The rows and columns a picture marks as changed: of a screen row the run from its first
// changed byte to its last less a long run between them that stayed as it was; of a palette
// change the rows that show a changed entry, over the columns that show it, found through the
// rows each entry shows on as the screen is now.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "host/change_tracker.h"

namespace {

using host::screen_height;
using host::screen_width;

struct Columns {
    int from, to, gap_from, gap_to;
    bool operator==(const Columns&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Columns& c)
{
    return os << "[" << c.from << ", " << c.to << ") less [" << c.gap_from << ", " << c.gap_to
              << ")";
}

class ChangeTrackerTest : public ::testing::Test {
protected:
    ChangeTrackerTest() : screen(host::screen_bytes, 0)
    {
        tracker->take_whole_screen(screen.data());
    }

    void put(int x, int y, std::uint8_t entry)
    {
        screen[std::size_t(y * screen_width + x)] = entry;
        written[std::size_t(y)] = 1;
    }
    // The screen written since taken, as a window takes it; the rows it marks.
    bool take()
    {
        tracker->clear();
        const bool any = tracker->take_screen(screen.data(), written.data());
        written.fill(0);
        return any;
    }
    void take_palette_change(std::initializer_list<int> entries)
    {
        tracker->clear();
        host::EntryMask changed{};
        for (const int e : entries) changed[std::size_t(e >> 6)] |= 1ull << (e & 63);
        tracker->take_palette_change(changed);
    }
    std::vector<int> changed_rows() const
    {
        std::vector<int> rows;
        for (int y = 0; y < screen_height; ++y)
            if (tracker->changed(y)) rows.push_back(y);
        return rows;
    }
    Columns columns(int y) const
    {
        return {tracker->from(y), tracker->to(y), tracker->gap_from(y), tracker->gap_to(y)};
    }

    std::unique_ptr<host::ChangeTracker> tracker = std::make_unique<host::ChangeTracker>();
    std::vector<std::uint8_t> screen;
    std::array<std::uint8_t, screen_height> written{};
};

TEST_F(ChangeTrackerTest, TheWholeScreenFirst)
{
    EXPECT_EQ(changed_rows().size(), std::size_t(screen_height));
    EXPECT_EQ(columns(199), (Columns{0, 320, 0, 0}));
}

TEST_F(ChangeTrackerTest, ARowsChangedColumnsLeaveOutTheLongestLongRunBetween)
{
    struct Case {
        std::vector<int> dots;  // the columns written with another entry
        Columns columns;
    };
    const Case cases[] = {
        {{5}, {5, 6, 0, 0}},
        {{0, 319}, {0, 320, 1, 319}},
        {{10, 42}, {10, 43, 0, 0}},               // 31 between: too short to leave out
        {{10, 43}, {10, 44, 11, 43}},             // 32 between
        {{10, 50, 60, 200}, {10, 201, 61, 200}},  // the longest of the runs between
    };
    int value = 1;
    for (const Case& c : cases) {
        for (const int x : c.dots) put(x, 10, static_cast<std::uint8_t>(value));
        ++value;
        EXPECT_TRUE(take());
        EXPECT_EQ(changed_rows(), std::vector<int>{10});
        EXPECT_EQ(columns(10), c.columns) << "dots " << testing::PrintToString(c.dots);
    }
}

TEST_F(ChangeTrackerTest, OnlyWrittenRowsThatDifferFromTheScreenShownAreMarked)
{
    put(7, 20, 3);
    put(8, 21, 0);  // written back as it was
    EXPECT_TRUE(take());
    EXPECT_EQ(changed_rows(), std::vector<int>{20});
    put(7, 20, 3);
    EXPECT_FALSE(take()) << "the row as it was last taken";
    EXPECT_TRUE(changed_rows().empty());
    // A row that was not said to be written is not looked at: the writers' marks are trusted.
    screen[std::size_t(30 * screen_width)] = 9;
    EXPECT_FALSE(take());
    written[30] = 1;
    EXPECT_TRUE(take());
    EXPECT_EQ(changed_rows(), std::vector<int>{30});
}

// Few changed entries are looked for one at a time and many dot by dot: the same columns.
TEST_F(ChangeTrackerTest, APaletteChangeMarksTheColumnsThatShowTheEntryJoinedToThoseWritten)
{
    put(20, 3, 7);
    put(100, 3, 7);
    put(319, 4, 7);
    put(50, 5, 8);  // another entry
    put(0, 6, 2);
    put(319, 6, 2);
    put(150, 6, 7);
    take();
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many ? "many entries" : "one entry");
        // Row 6 written again at its ends, with a gap between, before the palette change.
        put(0, 6, many ? 4 : 5);
        put(319, 6, many ? 4 : 5);
        take();
        ASSERT_EQ(columns(6), (Columns{0, 320, 1, 319}));
        host::EntryMask changed{};
        changed[0] |= 1ull << 7;
        if (many)
            for (int e = 100; e < 120; ++e) changed[std::size_t(e >> 6)] |= 1ull << (e & 63);
        tracker->take_palette_change(changed);
        EXPECT_EQ(changed_rows(), (std::vector<int>{3, 4, 6}));
        EXPECT_EQ(columns(3), (Columns{20, 101, 0, 0}));
        EXPECT_EQ(columns(4), (Columns{319, 320, 0, 0}));
        EXPECT_EQ(columns(6), (Columns{0, 320, 0, 0})) << "joined, the gap dropped";
    }
}

TEST_F(ChangeTrackerTest, ARowWrittenSinceTheLastPaletteChangeIsLookedAtAsItIsNow)
{
    put(20, 3, 7);
    take();
    take_palette_change({7});
    EXPECT_EQ(changed_rows(), std::vector<int>{3});
    put(20, 3, 1);  // no longer shows entry 7
    put(60, 8, 7);  // now does
    take();
    take_palette_change({7});
    EXPECT_EQ(changed_rows(), std::vector<int>{8});
    EXPECT_EQ(columns(8), (Columns{60, 61, 0, 0}));
    take_palette_change({200});
    EXPECT_TRUE(changed_rows().empty()) << "an entry no row shows";
}

TEST(ChangedEntriesTest, EachEntryWithAByteThatDiffers)
{
    // Entries whose bytes lie across the eight-byte words compared: 2 (bytes 6-8), 85 (255-257),
    // and the first and last.
    const std::pair<int, int> changes[] = {{0, 0}, {2, 2}, {2, 0}, {85, 1}, {255, 2}, {128, 1}};
    for (const auto& [entry, component] : changes) {
        std::uint8_t was[256][3]{}, is[256][3]{};
        is[entry][component] = 63;
        host::EntryMask want{};
        want[std::size_t(entry >> 6)] = 1ull << (entry & 63);
        EXPECT_EQ(host::changed_entries(was, is), want) << entry << "," << component;
        EXPECT_EQ(host::changed_entries(was, was), host::EntryMask{});
    }
    std::uint8_t was[256][3]{}, is[256][3]{};
    for (int e = 0; e < 256; ++e) is[e][e % 3] = 1;
    const host::EntryMask all{~0ull, ~0ull, ~0ull, ~0ull};
    EXPECT_EQ(host::changed_entries(was, is), all);
}

}  // namespace

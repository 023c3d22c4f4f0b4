// Which rows of a picture changed since the last one shown, and of each the columns: one run
// from its first changed column to its last, with at most one long run inside that stayed as it
// was left out. For mode 19's screen of palette entries it also keeps the screen as shown, the
// entries each row shows and, turned round, the rows each entry shows on, so that a changed
// entry finds its rows without a look at every row.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "host/video.h"

namespace host {

// The entries that differ between two DAC tables, as a mask of the 256 (bit e of word e / 64).
using EntryMask = std::array<std::uint64_t, 4>;
EntryMask changed_entries(const std::uint8_t (&was)[256][3], const std::uint8_t (&is)[256][3]);

class ChangeTracker {
public:
    // The tallest picture tracked (the text screen's 400 lines).
    static constexpr int max_rows = 400;
    // The shortest run of unchanged columns left out of a row: a shorter one costs more as a
    // rectangle than as pixels.
    static constexpr int min_gap = 32;

    // No row changed.
    void clear() { changed_.fill(0); }
    // Row y changed over all of its `width` columns.
    void mark_row(int y, int width)
    {
        changed_[std::size_t(y)] = 1;
        from_[std::size_t(y)] = 0;
        to_[std::size_t(y)] = static_cast<std::int16_t>(width);
        gap_from_[std::size_t(y)] = gap_to_[std::size_t(y)] = 0;
    }

    // Rows [first, end) changed over all of their `width` columns.
    void mark_rows(int first, int end, int width)
    {
        const auto at = std::ptrdiff_t(first), count = std::ptrdiff_t(end - first);
        std::fill_n(changed_.begin() + at, count, std::uint8_t(1));
        std::fill_n(from_.begin() + at, count, std::int16_t(0));
        std::fill_n(to_.begin() + at, count, static_cast<std::int16_t>(width));
        std::fill_n(gap_from_.begin() + at, count, std::int16_t(0));
        std::fill_n(gap_to_.begin() + at, count, std::int16_t(0));
    }

    bool changed(int y) const { return changed_[std::size_t(y)] != 0; }
    // Of a changed row, the columns [from, to) that changed, less [gap_from, gap_to) (none when
    // empty).
    int from(int y) const { return from_[std::size_t(y)]; }
    int to(int y) const { return to_[std::size_t(y)]; }
    int gap_from(int y) const { return gap_from_[std::size_t(y)]; }
    int gap_to(int y) const { return gap_to_[std::size_t(y)]; }

    // Mode 19's screen, screen_width x screen_height bytes.
    // Takes `now` as shown, every row changed.
    void take_whole_screen(const std::uint8_t* now);
    // Marks the rows of `now` flagged in `written` whose bytes differ from those shown, and
    // takes them as shown; a row written back as it was is not marked. False when none differ.
    bool take_screen(const std::uint8_t* now, const std::uint8_t* written);
    // Marks the rows of the screen shown that show an entry of `changed`: of each, the columns
    // from the first dot showing one to the last, joined to the columns already marked.
    void take_palette_change(const EntryMask& changed);

private:
    void take_row_uses(int y);

    std::array<std::uint8_t, max_rows> changed_{};
    std::array<std::int16_t, max_rows> from_{}, to_{};
    std::array<std::int16_t, max_rows> gap_from_{}, gap_to_{};
    // Up to this many changed entries (a colour pulsing) are looked for in a row one at a time;
    // more (a fade) dot by dot.
    static constexpr int few_changed_colours = 8;
    // The screen shown, the palette entries each row uses (worked out again only when a palette
    // change asks and the row was written since), and of each entry the rows that show it.
    std::array<std::uint8_t, screen_bytes> shown_mem_{};
    std::array<EntryMask, screen_height> row_uses_{};
    std::array<bool, screen_height> row_uses_valid_{};
    std::array<std::array<std::uint64_t, screen_height / 64 + 1>, 256> rows_showing_{};
};

}  // namespace host
